#include "platform/kms/drm_output.h"

#include "platform/kms/screen_placement.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <xf86drm.h>
#include <xf86drmMode.h>

namespace {

constexpr int MaxDevices = 8;

int Fd = -1;
uint32_t Crtc, Connector, Fb, Handle, Pitch;
drmModeModeInfo Mode;
Placement Place;
uint32_t *Pixels;
size_t MappedBytes;
// The CRTC as found, to give back.
drmModeModeInfo FoundMode;
uint32_t FoundFb, FoundX, FoundY;

ModeSize SizeOf(const drmModeModeInfo &M) {
  return {M.hdisplay, M.vdisplay};
}

// The CRTC driving Output now, else the first that one of its encoders can drive; 0: none.
uint32_t CrtcFor(const drmModeRes &Resources, const drmModeConnector &Output) {
  if (drmModeEncoder *Current = drmModeGetEncoder(Fd, Output.encoder_id)) {
    const uint32_t Id = Current->crtc_id;
    drmModeFreeEncoder(Current);
    if (Id)
      return Id;
  }
  for (int E = 0; E < Output.count_encoders; ++E) {
    drmModeEncoder *Encoder = drmModeGetEncoder(Fd, Output.encoders[E]);
    if (!Encoder)
      continue;
    const uint32_t Possible = Encoder->possible_crtcs;
    drmModeFreeEncoder(Encoder);
    for (int C = 0; C < Resources.count_crtcs && C < 32; ++C)
      if (Possible & (1u << C))
        return Resources.crtcs[C];
  }
  return 0;
}

// The mode for a Width x Height screen on Output: that size when offered, else the mode the CRTC
// shows now, else the monitor's preferred one.
drmModeModeInfo ChooseMode(const drmModeConnector &Output, const drmModeCrtc *Current, int Width,
                           int Height) {
  std::vector<ModeSize> Offered;
  for (int M = 0; M < Output.count_modes; ++M)
    Offered.push_back(SizeOf(Output.modes[M]));
  const int Exact = FindMode(Offered, {Width, Height});
  if (Exact >= 0)
    return Output.modes[Exact];
  if (Current && Current->mode_valid)
    return Current->mode;
  for (int M = 0; M < Output.count_modes; ++M)
    if (Output.modes[M].type & DRM_MODE_TYPE_PREFERRED)
      return Output.modes[M];
  return Output.modes[0];
}

// A buffer of the chosen mode's size, mapped and black.
bool MakeBuffer() {
  uint64_t Size = 0, Offset = 0;
  if (drmModeCreateDumbBuffer(Fd, Mode.hdisplay, Mode.vdisplay, 32, 0, &Handle, &Pitch, &Size) != 0)
    return false;
  if (drmModeAddFB(Fd, Mode.hdisplay, Mode.vdisplay, 24, 32, Pitch, Handle, &Fb) == 0 &&
      drmModeMapDumbBuffer(Fd, Handle, &Offset) == 0) {
    void *Mapped =
        mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, static_cast<off_t>(Offset));
    if (Mapped != MAP_FAILED) {
      Pixels = static_cast<uint32_t *>(Mapped);
      MappedBytes = Size;
      std::memset(Pixels, 0, Size);
      return true;
    }
  }
  if (Fb)
    drmModeRmFB(Fd, Fb);
  drmModeDestroyDumbBuffer(Fd, Handle);
  Fb = Handle = 0;
  return false;
}

// Picks the first connected monitor of the open device that can show the screen and makes its
// buffer.
bool SetUpOutput(int Width, int Height) {
  drmModeRes *Resources = drmModeGetResources(Fd);
  if (!Resources)
    return false;
  bool Ready = false;
  for (int C = 0; C < Resources->count_connectors && !Ready; ++C) {
    drmModeConnector *Output = drmModeGetConnector(Fd, Resources->connectors[C]);
    if (!Output)
      continue;
    if (Output->connection == DRM_MODE_CONNECTED && Output->count_modes > 0) {
      Crtc = CrtcFor(*Resources, *Output);
      drmModeCrtc *Current = Crtc ? drmModeGetCrtc(Fd, Crtc) : nullptr;
      if (Current) {
        Mode = ChooseMode(*Output, Current, Width, Height);
        Place = PlaceScreen(SizeOf(Mode), {Width, Height});
        FoundMode = Current->mode;
        FoundFb = Current->mode_valid ? Current->buffer_id : 0;
        FoundX = Current->x;
        FoundY = Current->y;
        Connector = Output->connector_id;
        Ready = Place.Scale > 0 && MakeBuffer();
        drmModeFreeCrtc(Current);
      }
    }
    drmModeFreeConnector(Output);
  }
  drmModeFreeResources(Resources);
  return Ready;
}

} // namespace

bool OpenDrmOutput(int Width, int Height) {
  for (int Device = 0; Device < MaxDevices; ++Device) {
    char Path[32];
    std::snprintf(Path, sizeof Path, DRM_DEV_NAME, DRM_DIR_NAME, Device);
    Fd = open(Path, O_RDWR | O_CLOEXEC);
    if (Fd < 0)
      continue;
    // Opening a device no program holds makes this one its master.
    if (drmIsMaster(Fd) && SetUpOutput(Width, Height))
      return true;
    close(Fd);
    Fd = -1;
  }
  return false;
}

bool ShowDrmOutput() {
  if (Fd < 0)
    return false;
  drmSetMaster(Fd);
  return drmModeSetCrtc(Fd, Crtc, Fb, 0, 0, &Connector, 1, &Mode) == 0;
}

void HideDrmOutput() {
  if (Fd < 0)
    return;
  if (FoundFb)
    drmModeSetCrtc(Fd, Crtc, FoundFb, FoundX, FoundY, &Connector, 1, &FoundMode);
  drmDropMaster(Fd);
}

void PaintDrmOutput(const Framebuffer &Picture) {
  if (!Pixels)
    return;
  uint32_t Colours[PaletteSize];
  for (int I = 0; I < PaletteSize; ++I)
    Colours[I] = static_cast<uint32_t>(Palette[I].R) << 16 | Palette[I].G << 8 | Palette[I].B;
  const size_t Stride = Pitch / sizeof(uint32_t);
  for (int Y = 0; Y < Picture.Height; ++Y) {
    uint32_t *First =
        Pixels + static_cast<size_t>(Place.Top + Y * Place.Scale) * Stride + Place.Left;
    uint32_t *Out = First;
    for (int X = 0; X < Picture.Width; ++X)
      for (int Repeat = 0; Repeat < Place.Scale; ++Repeat)
        *Out++ = Colours[Picture.At(X, Y) % PaletteSize];
    for (int Row = 1; Row < Place.Scale; ++Row)
      std::memcpy(First + Row * Stride, First, Picture.Width * Place.Scale * sizeof(uint32_t));
  }
  // Some devices show a buffer already on screen only once told what changed.
  drmModeDirtyFB(Fd, Fb, nullptr, 0);
}

void CloseDrmOutput() {
  if (Fd < 0)
    return;
  if (Pixels)
    munmap(Pixels, MappedBytes);
  Pixels = nullptr;
  drmModeRmFB(Fd, Fb);
  drmModeDestroyDumbBuffer(Fd, Handle);
  Fb = Handle = 0;
  close(Fd);
  Fd = -1;
}
