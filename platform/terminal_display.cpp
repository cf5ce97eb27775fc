#include "platform/terminal_display.h"

#include "platform/braille.h"
#include "platform/framebuffer.h"
#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Alternate screen with the cursor hidden, and the way back to the main screen as it was.
constexpr char EnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char LeaveScreen[] = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

BrailleCanvas Canvas;
int ResizePipe[2] = {-1, -1}; // written by the SIGWINCH handler, read by Wait
struct sigaction SavedResizeHandler;
volatile sig_atomic_t OnScreen; // the alternate screen is up: Restore has work to do

void OnResize(int) {
  const int SavedErrno = errno;
  const char Byte = 0;
  [[maybe_unused]] const ssize_t Ignored = write(ResizePipe[1], &Byte, 1);
  errno = SavedErrno;
}

void Send(const char *Text, size_t Length) {
  TerminalWrite(Text, Length);
}

// Lays the picture out for the terminal's current size; the next presentation repaints.
void LayOut() {
  winsize Size{};
  if (ioctl(TerminalFd(), TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0 || Size.ws_row == 0)
    Size.ws_col = 80, Size.ws_row = 24;
  LayOutBraille(Canvas, Size.ws_col, Size.ws_row, Screen.Width, Screen.Height);
}

void Present() {
  WriteBraille(Canvas, Screen);
  Send(Canvas.Out.data(), Canvas.Out.size());
}

bool Open() {
  if (TerminalFd() < 0 || pipe2(ResizePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    return false;
  if (!EnableRawMode()) {
    close(ResizePipe[0]);
    close(ResizePipe[1]);
    return false;
  }
  struct sigaction Action {};
  Action.sa_handler = OnResize;
  Action.sa_flags = SA_RESTART;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGWINCH, &Action, &SavedResizeHandler);
  LayOut();
  OnScreen = 1;
  Send(EnterScreen, sizeof EnterScreen - 1);
  Present();
  return true;
}

// Drains the resize notifications; true when there was one.
bool TakeResize() {
  char Bytes[64];
  bool Resized = false;
  while (read(ResizePipe[0], Bytes, sizeof Bytes) > 0)
    Resized = true;
  return Resized;
}

DisplayEvent Wait(int TimeoutMs) {
  pollfd Watch{ResizePipe[0], POLLIN, 0};
  if (poll(&Watch, 1, TimeoutMs) > 0 && TakeResize()) {
    LayOut();
    Present();
  }
  return DisplayEvent::None;
}

bool KeyWaiting() {
  return TerminalPendingInput() > 0;
}

void Close() {
  sigaction(SIGWINCH, &SavedResizeHandler, nullptr);
  Send(LeaveScreen, sizeof LeaveScreen - 1);
  OnScreen = 0;
  DisableRawMode();
  close(ResizePipe[0]);
  close(ResizePipe[1]);
  ResizePipe[0] = ResizePipe[1] = -1;
  Canvas = BrailleCanvas{};
}

void Restore() {
  if (OnScreen) {
    Send(LeaveScreen, sizeof LeaveScreen - 1);
    OnScreen = 0;
  }
  DisableRawMode();
}

} // namespace

const DisplayAdapter TerminalDisplay = {
    .Name = "terminal",
    .Driver = 9, // VGA
    .Mode = 2,   // 640 x 480, 16 colours
    .Width = 640,
    .Height = 480,
    .Open = Open,
    .Present = Present,
    .Wait = Wait,
    .KeyWaiting = KeyWaiting,
    .Close = Close,
    .Restore = Restore,
};
