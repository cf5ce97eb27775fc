// libdrm, loaded only when the console display is tried, so that a run in a terminal or a
// window maps none of it: the calls the display makes, found in libdrm.so.2 at run time.
#pragma once

#include <xf86drm.h>
#include <xf86drmMode.h>

struct DrmCalls {
  decltype(&drmIsMaster) IsMaster;
  decltype(&drmSetMaster) SetMaster;
  decltype(&drmDropMaster) DropMaster;
  decltype(&drmModeGetResources) GetResources;
  decltype(&drmModeFreeResources) FreeResources;
  decltype(&drmModeGetConnector) GetConnector;
  decltype(&drmModeFreeConnector) FreeConnector;
  decltype(&drmModeGetEncoder) GetEncoder;
  decltype(&drmModeFreeEncoder) FreeEncoder;
  decltype(&drmModeGetCrtc) GetCrtc;
  decltype(&drmModeFreeCrtc) FreeCrtc;
  decltype(&drmModeSetCrtc) SetCrtc;
  decltype(&drmModeCreateDumbBuffer) CreateDumbBuffer;
  decltype(&drmModeMapDumbBuffer) MapDumbBuffer;
  decltype(&drmModeDestroyDumbBuffer) DestroyDumbBuffer;
  decltype(&drmModeAddFB) AddFB;
  decltype(&drmModeRmFB) RmFB;
  decltype(&drmModeDirtyFB) DirtyFB;
};

// The calls, valid between a LoadDrm that succeeded and the next UnloadDrm.
extern DrmCalls Drm;

// Loads the library once; false, with nothing loaded, when it or one of its calls is missing.
bool LoadDrm();

// Unloads it: nothing of it stays mapped.
void UnloadDrm();
