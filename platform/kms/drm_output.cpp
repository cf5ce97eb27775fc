#include "platform/kms/drm_output.h"

#include "platform/kms/console_card.h"
#include "platform/kms/drm_library.h"
#include "platform/kms/screen_placement.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// The CRTC driving Output now, 0 when none.
uint32_t CurrentCrtc(const drmModeConnector &Output) {
  uint32_t Id = 0;
  if (drmModeEncoder *Current = Drm.GetEncoder(Fd, Output.encoder_id)) {
    Id = Current->crtc_id;
    Drm.FreeEncoder(Current);
  }
  return Id;
}

// The CRTC driving Output now, else the first that one of its encoders can drive; 0: none.
uint32_t CrtcFor(const drmModeRes &Resources, const drmModeConnector &Output) {
  if (const uint32_t Id = CurrentCrtc(Output))
    return Id;
  for (int E = 0; E < Output.count_encoders; ++E) {
    drmModeEncoder *Encoder = Drm.GetEncoder(Fd, Output.encoders[E]);
    if (!Encoder)
      continue;
    const uint32_t Possible = Encoder->possible_crtcs;
    Drm.FreeEncoder(Encoder);
    for (int C = 0; C < Resources.count_crtcs && C < 32; ++C)
      if (Possible & (1u << C))
        return Resources.crtcs[C];
  }
  return 0;
}

// A buffer of the chosen mode's size, mapped and black.
bool MakeBuffer() {
  uint64_t Size = 0, Offset = 0;
  if (Drm.CreateDumbBuffer(Fd, Mode.hdisplay, Mode.vdisplay, 32, 0, &Handle, &Pitch, &Size) != 0)
    return false;
  if (Drm.AddFB(Fd, Mode.hdisplay, Mode.vdisplay, 24, 32, Pitch, Handle, &Fb) == 0 &&
      Drm.MapDumbBuffer(Fd, Handle, &Offset) == 0) {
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
    Drm.RmFB(Fd, Fb);
  Drm.DestroyDumbBuffer(Fd, Handle);
  Fb = Handle = 0;
  return false;
}

// Output on Crtc, in its current mode when that holds the screen, else in another it offers;
// its buffer made.
bool SetUpOn(const drmModeConnector &Output, const drmModeCrtc &Current, int Width, int Height) {
  std::vector<ModeSize> Offered;
  for (int M = 0; M < Output.count_modes; ++M)
    Offered.push_back(SizeOf(Output.modes[M]));
  const ModeSize Shown = Current.mode_valid ? SizeOf(Current.mode) : ModeSize{0, 0};
  const int Chosen = ChooseMode(Shown, Offered, {Width, Height});
  Mode = Chosen >= 0 ? Output.modes[Chosen] : Current.mode;
  Place = PlaceScreen(SizeOf(Mode), {Width, Height});
  FoundMode = Current.mode;
  FoundFb = Current.mode_valid ? Current.buffer_id : 0;
  FoundX = Current.x;
  FoundY = Current.y;
  Connector = Output.connector_id;
  return Place.Scale > 0 && MakeBuffer();
}

// Picks the open device's connected monitor that shows the console (one whose CRTC shows a
// buffer), else its first connected monitor, and makes its buffer.
bool SetUpOutput(int Width, int Height) {
  drmModeRes *Resources = Drm.GetResources(Fd);
  if (!Resources)
    return false;
  bool Ready = false;
  for (const bool ShowingOnly : {true, false})
    for (int C = 0; C < Resources->count_connectors && !Ready; ++C) {
      drmModeConnector *Output = Drm.GetConnector(Fd, Resources->connectors[C]);
      if (!Output)
        continue;
      if (Output->connection == DRM_MODE_CONNECTED && Output->count_modes > 0) {
        Crtc = ShowingOnly ? CurrentCrtc(*Output) : CrtcFor(*Resources, *Output);
        if (drmModeCrtc *Current = Crtc ? Drm.GetCrtc(Fd, Crtc) : nullptr) {
          if (!ShowingOnly || (Current->mode_valid && Current->buffer_id))
            Ready = SetUpOn(*Output, *Current, Width, Height);
          Drm.FreeCrtc(Current);
        }
      }
      Drm.FreeConnector(Output);
    }
  Drm.FreeResources(Resources);
  return Ready;
}

// Opening a device no program holds makes this one its master.
bool OpenDevice(int Device, int Width, int Height) {
  char Path[32];
  std::snprintf(Path, sizeof Path, DRM_DEV_NAME, DRM_DIR_NAME, Device);
  Fd = open(Path, O_RDWR | O_CLOEXEC);
  if (Fd < 0)
    return false;
  if (Drm.IsMaster(Fd) && SetUpOutput(Width, Height))
    return true;
  close(Fd);
  Fd = -1;
  return false;
}

// Whether the CRTC shows the program's buffer in its mode, as the device tells it now.
bool BufferShown() {
  drmModeCrtc *Now = Drm.GetCrtc(Fd, Crtc);
  if (!Now)
    return false;
  const bool Shown = Now->mode_valid && Now->buffer_id == Fb &&
                     Now->mode.hdisplay == Mode.hdisplay && Now->mode.vdisplay == Mode.vdisplay;
  Drm.FreeCrtc(Now);
  return Shown;
}

} // namespace

bool OpenDrmOutput(unsigned Terminal, int Width, int Height) {
  const int Console = ConsoleCard(Terminal);
  if (!LoadDrm())
    return false;
  for (int Device = Console >= 0 ? Console : 0; Device < MaxDevices; ++Device)
    if (OpenDevice(Device, Width, Height))
      return true;
    else if (Console >= 0)
      break; // the picture would be on a monitor the user is not looking at
  UnloadDrm();
  return false;
}

bool ShowDrmOutput() {
  if (Fd < 0)
    return false;
  Drm.SetMaster(Fd);
  if (Drm.SetCrtc(Fd, Crtc, Fb, 0, 0, &Connector, 1, &Mode) == 0 && BufferShown())
    return true;
  HideDrmOutput();
  return false;
}

void HideDrmOutput() {
  if (Fd < 0)
    return;
  if (FoundFb)
    Drm.SetCrtc(Fd, Crtc, FoundFb, FoundX, FoundY, &Connector, 1, &FoundMode);
  Drm.DropMaster(Fd);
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
  Drm.DirtyFB(Fd, Fb, nullptr, 0);
}

void CloseDrmOutput() {
  if (Fd < 0)
    return;
  if (Pixels)
    munmap(Pixels, MappedBytes);
  Pixels = nullptr;
  Drm.RmFB(Fd, Fb);
  Drm.DestroyDumbBuffer(Fd, Handle);
  Fb = Handle = 0;
  close(Fd);
  Fd = -1;
  UnloadDrm();
}
