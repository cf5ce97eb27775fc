/*
 * Fills the Drm table from libdrm at run time, all or nothing. One missing symbol unloads the
 * library and clears the table. Loads are not counted: repeated ones share a single handle, and
 * the first UnloadDrm ends it for every caller.
 */
#include "platform/kms/drm_library.h"

#include <dlfcn.h>

DrmCalls Drm;

namespace {

void *Library;

// The cast takes its type from the field, so the compiler cannot notice a Name that belongs to
// another call.
template <typename Call> bool Find(Call &Into, const char *Name) {
  Into = reinterpret_cast<Call>(dlsym(Library, Name));
  return Into != nullptr;
}

} // namespace

bool LoadDrm() {
  if (Library)
    return true;
  Library = dlopen("libdrm.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!Library)
    return false;
  if (Find(Drm.IsMaster, "drmIsMaster") && Find(Drm.SetMaster, "drmSetMaster") &&
      Find(Drm.DropMaster, "drmDropMaster") && Find(Drm.GetResources, "drmModeGetResources") &&
      Find(Drm.FreeResources, "drmModeFreeResources") &&
      Find(Drm.GetConnector, "drmModeGetConnector") &&
      Find(Drm.FreeConnector, "drmModeFreeConnector") &&
      Find(Drm.GetEncoder, "drmModeGetEncoder") && Find(Drm.FreeEncoder, "drmModeFreeEncoder") &&
      Find(Drm.GetCrtc, "drmModeGetCrtc") && Find(Drm.FreeCrtc, "drmModeFreeCrtc") &&
      Find(Drm.SetCrtc, "drmModeSetCrtc") &&
      Find(Drm.CreateDumbBuffer, "drmModeCreateDumbBuffer") &&
      Find(Drm.MapDumbBuffer, "drmModeMapDumbBuffer") &&
      Find(Drm.DestroyDumbBuffer, "drmModeDestroyDumbBuffer") && Find(Drm.AddFB, "drmModeAddFB") &&
      Find(Drm.RmFB, "drmModeRmFB") && Find(Drm.DirtyFB, "drmModeDirtyFB"))
    return true;
  UnloadDrm();
  return false;
}

void UnloadDrm() {
  if (Library)
    dlclose(Library);
  Library = nullptr;
  // Pointers left here would lead into unmapped code.
  Drm = {};
}
