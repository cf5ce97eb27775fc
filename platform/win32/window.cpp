#include "platform/win32/window.h"

#include "platform/console/console.h"
#include "platform/graph/framebuffer.h"
#include "platform/win32/full_screen.h"
#include "platform/window/window_size.h"

#include <algorithm>

CubeWindow Window;

namespace {

constexpr wchar_t ClassName[] = L"cube";

// The framebuffer as a top-down DIB of colour indices into the palette.
struct {
  BITMAPINFOHEADER Header;
  RGBQUAD Colours[PaletteSize];
} Picture;

void DescribePicture() {
  Picture.Header = {};
  Picture.Header.biSize = sizeof(BITMAPINFOHEADER);
  Picture.Header.biWidth = Screen.Width;
  Picture.Header.biHeight = -Screen.Height;
  Picture.Header.biPlanes = 1;
  Picture.Header.biBitCount = 8;
  Picture.Header.biCompression = BI_RGB;
  Picture.Header.biClrUsed = PaletteSize;
  for (int I = 0; I < PaletteSize; ++I)
    Picture.Colours[I] = {Palette[I].B, Palette[I].G, Palette[I].R, 0};
}

// The picture at the largest whole scale that fits the client area (at least once), centred,
// and black around it.
void Paint(HDC Target) {
  RECT Client;
  GetClientRect(Window.Handle, &Client);
  const int Scale =
      std::max(1L, std::min(Client.right / Screen.Width, Client.bottom / Screen.Height));
  const int Width = Screen.Width * Scale, Height = Screen.Height * Scale;
  const int Left = (Client.right - Width) / 2, Top = (Client.bottom - Height) / 2;
  StretchDIBits(Target, Left, Top, Width, Height, 0, 0, Screen.Width, Screen.Height,
                Screen.Pixels.data(), reinterpret_cast<const BITMAPINFO *>(&Picture),
                DIB_RGB_COLORS, SRCCOPY);
  ExcludeClipRect(Target, Left, Top, Left + Width, Top + Height);
  FillRect(Target, &Client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Shift, Ctrl, Alt, the Windows and menu keys, the lock keys, and the system's own keys
// (volume, media, the browser and launch keys of multimedia keyboards, sleep) on their own are
// no keystroke; nor is a key an input method takes.
bool NoKeystroke(WPARAM Key) {
  return Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || Key == VK_LSHIFT ||
         Key == VK_RSHIFT || Key == VK_LCONTROL || Key == VK_RCONTROL || Key == VK_LMENU ||
         Key == VK_RMENU || Key == VK_LWIN || Key == VK_RWIN || Key == VK_APPS ||
         Key == VK_CAPITAL || Key == VK_NUMLOCK || Key == VK_SCROLL || Key == VK_SLEEP ||
         (Key >= VK_BROWSER_BACK && Key <= VK_LAUNCH_APP2) || Key == VK_PROCESSKEY;
}

// Ctrl with Pause is the Ctrl-Break. Alt with another key is the system's (Alt+F4 closes, Alt
// and Space opens the window's menu), Alt+Enter switches to the whole screen and back, once
// for each press however long it is held; none of them is a keystroke for the program.
bool TakeKey(UINT Message, WPARAM Key, LPARAM Flags) {
  const bool AltHeld = Flags & (1 << 29), Repeated = Flags & (1 << 30);
  if (Key == VK_CANCEL) {
    RecordBreak();
    return true;
  }
  if (Key == VK_RETURN && AltHeld) {
    if (!Repeated)
      SwitchFullScreen(Window.Handle);
    return true;
  }
  if (Message == WM_SYSKEYDOWN && AltHeld)
    return false;
  if (!NoKeystroke(Key))
    Window.KeySeen = true;
  return true;
}

LRESULT CALLBACK Answer(HWND Handle, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    if (TakeKey(Message, W, L))
      return 0;
    break;
  case WM_SYSCHAR: // Alt+Enter: no beep
    if (W == VK_RETURN)
      return 0;
    break;
  case WM_SYSCOMMAND: // Alt or F10 on its own would open the window's menu and take the next key
    if ((W & 0xFFF0) == SC_KEYMENU && L == 0)
      return 0;
    break;
  case WM_CLOSE:
    Window.CloseRequested = true;
    return 0;
  case WM_ERASEBKGND:
    return 1; // painting covers the whole client area
  case WM_PAINT: {
    PAINTSTRUCT Paintstruct;
    const HDC Target = BeginPaint(Handle, &Paintstruct);
    if (!IsIconic(Handle))
      Paint(Target);
    EndPaint(Handle, &Paintstruct);
    return 0;
  }
  case WM_SIZE:
    InvalidateRect(Handle, nullptr, FALSE);
    return 0;
  case WM_DPICHANGED: { // moved to a monitor of another density: the size the system suggests
    const RECT *Suggested = reinterpret_cast<const RECT *>(L);
    SetWindowPos(Handle, nullptr, Suggested->left, Suggested->top,
                 Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  }
  return DefWindowProcW(Handle, Message, W, L);
}

// Window sizes and positions in real pixels on every monitor, the picture's pixels never
// stretched by the system. Looked up, as the call is new in Windows 10 (1703); before it the
// whole process is made aware of the one density of the system.
void BecomeAwareOfEachMonitor() {
  using AwarenessCall = BOOL(WINAPI *)(DPI_AWARENESS_CONTEXT);
  const auto Call = reinterpret_cast<AwarenessCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (!Call || !Call(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDPIAware();
}

// A session without a desktop of its own (a service, a remote session without one) has a
// window station that shows nothing.
bool DesktopShown() {
  USEROBJECTFLAGS Flags{};
  return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &Flags, sizeof Flags,
                                   nullptr) &&
         (Flags.dwFlags & WSF_VISIBLE);
}

// Sizes the window for the work area of the monitor it is on, in real pixels (the program is
// aware of each monitor's density), and centres it there.
void PlaceOnMonitor() {
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  GetMonitorInfoW(MonitorFromWindow(Window.Handle, MONITOR_DEFAULTTOPRIMARY), &Monitor);
  const RECT &Area = Monitor.rcWork;
  const WindowSize Size = OpeningWindowSize(Screen.Width, Screen.Height, Area.right - Area.left,
                                            Area.bottom - Area.top, 1.0);
  RECT Outer{0, 0, Size.Width, Size.Height};
  AdjustWindowRectEx(&Outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
  SetWindowPos(Window.Handle, nullptr, Area.left + (Area.right - Area.left - Width) / 2,
               Area.top + (Area.bottom - Area.top - Height) / 2, Width, Height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

bool CreateCubeWindow() {
  if (!DesktopShown())
    return false;
  BecomeAwareOfEachMonitor();
  DescribePicture();
  const HINSTANCE Program = GetModuleHandleW(nullptr);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = Answer;
  Class.hInstance = Program;
  Class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.lpszClassName = ClassName;
  RegisterClassExW(&Class);
  Window = {};
  Window.Handle =
      CreateWindowExW(0, ClassName, L"cube", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      Screen.Width, Screen.Height, nullptr, nullptr, Program, nullptr);
  if (!Window.Handle) {
    UnregisterClassW(ClassName, Program);
    return false;
  }
  PlaceOnMonitor();
  return true;
}

void PaintPicture() {
  if (!Window.Handle || IsIconic(Window.Handle))
    return;
  InvalidateRect(Window.Handle, nullptr, FALSE);
  UpdateWindow(Window.Handle);
}

void DestroyCubeWindow() {
  if (Window.Handle)
    DestroyWindow(Window.Handle);
  Window = {};
  UnregisterClassW(ClassName, GetModuleHandleW(nullptr));
}
