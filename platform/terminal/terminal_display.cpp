#include "platform/terminal/terminal_display.h"

#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/deadline_wait.h"
#include "platform/graph/framebuffer.h"
#include "platform/graph/graph.h"
#include "platform/kms/console_text.h"
#include "platform/terminal/encoders/ascii.h"
#include "platform/terminal/encoders/braille.h"
#include "platform/terminal/encoders/kitty.h"
#include "platform/terminal/encoders/sixel.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/terminal_traits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Alternate screen with the cursor hidden, and the way back to the main screen as it was. A
// terminal without an alternate screen (GNU screen by default) is left clear, with the cursor
// at the top left for the shell's prompt.
constexpr char EnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char LeaveScreen[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";
// After every picture: the cursor hidden again (mlterm shows it after an image) and parked at
// the top left, where a terminal that moves the main screen by the cursor's row as it resizes
// (xterm) does not move it.
constexpr char HideAndPark[] = "\x1b[?25l\x1b[H";

const PictureEncoder *const Encoders[] = {&KittyPicture, &SixelPicture, &BraillePicture,
                                          &AsciiPicture};

TerminalTraits Traits;
TerminalAnswers Answers; // what the terminal said of itself, and the keys read with it
bool SixelGeometryAsked; // the largest sixel image the terminal draws was asked
// The encoder of the picture on the screen; its Leave is owed while PictureShown is set.
std::atomic<const PictureEncoder *> Picture;
static_assert(std::atomic<const PictureEncoder *>::is_always_lock_free);
volatile sig_atomic_t PictureShown;
int ResizePipe[2] = {-1, -1}; // written by the SIGWINCH handler, read by Wait
struct sigaction SavedResizeHandler;
volatile sig_atomic_t OnScreen; // the alternate screen is up: Restore has work to do

void OnResize(int) {
  const int SavedErrno = errno;
  const char Byte = 0;
  [[maybe_unused]] const ssize_t Ignored = write(ResizePipe[1], &Byte, 1);
  errno = SavedErrno;
}

// A write that waits for a terminal that reads slowly keeps the program from its answers: that
// time does not count in their windows.
void Send(std::string_view Text) {
  const Millis Since = AnswerClock();
  TerminalWrite(Text.data(), Text.size());
  DiscountTimeAway(Answers, Since);
}

// For giving the terminal back: a terminal that no longer reads must not hold the program up.
// Whether all of it went out.
bool SendBriefly(std::string_view Text) {
  return TerminalTryWrite(Text.data(), Text.size());
}

winsize WindowSize() {
  winsize Size{};
  if (ioctl(TerminalFd(), TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0 || Size.ws_row == 0)
    Size = {24, 80, 0, 0};
  return Size;
}

bool KnowsPixels(const winsize &Size) {
  return Size.ws_xpixel != 0 && Size.ws_ypixel != 0;
}

// Asks the terminal its attributes and, when wanted, whether it speaks kitty's graphics
// protocol, its size in pixels and its largest sixel image, and waits a moment for the answers;
// later ones are taken as they come. Keystrokes already waiting would have to be read along
// with the answers and could not be given back to the shell, so with input waiting the
// terminal is not asked. The questions go out on the alternate screen, where a terminal that
// prints what it does not understand prints it under the picture, and not on the shell's.
void Ask(TerminalQuestions Questions) {
  ReadAnswers(Answers, TerminalFd());
  if (Questions.PixelSize)
    Answers.Width = Answers.Height = 0;
  if (TerminalPendingInput() > 0)
    return;
  SixelGeometryAsked = SixelGeometryAsked || Questions.SixelGeometry;
  AskTerminal(Answers, TerminalFd(), Questions);
  AwaitAnswers(Answers, TerminalFd(), QueryTimeoutMs);
  Answers.Changed = false; // the picture is laid out next
}

// The largest whole scale of the screen an image is shown at: beyond it an image would cost
// memory and bytes out of all proportion on text areas larger than today's screens.
constexpr int MaxImageScale = 4;

struct PixelArea {
  int Width = 0, Height = 0;         // the text area in pixels; 0 when unknown
  int CellWidth = 0, CellHeight = 0; // a cell in pixels
};

// The text area in whole cells of the size the window size gives (some terminals count their
// border in), or else as the terminal reported it.
PixelArea TextArea(const winsize &Size) {
  if (KnowsPixels(Size)) {
    const int CellWidth = Size.ws_xpixel / Size.ws_col, CellHeight = Size.ws_ypixel / Size.ws_row;
    return {Size.ws_col * CellWidth, Size.ws_row * CellHeight, CellWidth, CellHeight};
  }
  return {Answers.Width, Answers.Height, Answers.Width / Size.ws_col, Answers.Height / Size.ws_row};
}

// Whether the terminal draws kitty's images, and the picture can be had here (it needs zlib).
bool KittyImages() {
  return Answers.KittyGraphics && KittyPictureLoads();
}

// Whether the terminal draws images. Not inside tmux or GNU screen: tmux says it draws sixel
// whatever the terminal outside it can show, and where that terminal cannot, it puts a
// placeholder of its own in the image's place.
bool DrawsImages() {
  return !Traits.Multiplexer && (KittyImages() || Answers.Sixel);
}

// An image when the terminal draws them and its text area holds the whole screen.
bool ImageFits(const winsize &Size) {
  if (!DrawsImages())
    return false;
  const PixelArea Area = TextArea(Size);
  return Area.Width >= Screen.Width && Area.Height >= Screen.Height;
}

// The picture's layout on the text area: an image at the largest whole scale that the text
// area holds (and the terminal's largest sixel image, where it told), centred; text fills the
// area itself.
PictureLayout LayoutFor(const PictureEncoder &Picture, const winsize &Size) {
  PictureLayout Layout{.Columns = Size.ws_col,
                       .Rows = Size.ws_row,
                       .Width = Screen.Width,
                       .Height = Screen.Height,
                       .DirectColour = Traits.DirectColour,
                       .EightColours = Traits.EightColours,
                       .BackgroundErase = Traits.BackgroundErase};
  if (&Picture != &KittyPicture && &Picture != &SixelPicture)
    return Layout;
  const PixelArea Area = TextArea(Size);
  int Width = Area.Width, Height = Area.Height; // the most the image may cover
  if (&Picture == &SixelPicture && Answers.SixelWidth > 0) {
    Width = std::min(Width, Answers.SixelWidth);
    Height = std::min(Height, Answers.SixelHeight);
  }
  Layout.Scale =
      std::clamp(std::min(Width / Screen.Width, Height / Screen.Height), 1, MaxImageScale);
  // A sixel image starts at the text area's top left, so its margin counts in its size.
  Layout.Left =
      std::min((Area.Width - Screen.Width * Layout.Scale) / 2, Width - Screen.Width * Layout.Scale);
  Layout.Top = std::min((Area.Height - Screen.Height * Layout.Scale) / 2,
                        Height - Screen.Height * Layout.Scale);
  Layout.Left = std::max(Layout.Left, 0);
  Layout.Top = std::max(Layout.Top, 0);
  Layout.CellWidth = Area.CellWidth;
  Layout.CellHeight = Area.CellHeight;
  return Layout;
}

// The best picture the terminal can show at its current size: an image in kitty's protocol,
// else in sixels, when it fits; else braille, when the terminal takes UTF-8 and its fonts have
// braille; else ASCII.
const PictureEncoder &BestPicture(const winsize &Size) {
  if (ImageFits(Size))
    return KittyImages() ? KittyPicture : SixelPicture;
  return Traits.Utf8 && !Traits.LinuxConsole ? BraillePicture : AsciiPicture;
}

// An image costs more memory than text: when its memory cannot be had, the text picture is
// laid out instead, and the ASCII one when braille's cannot be had either.
const PictureEncoder *NextPicture(const PictureEncoder &Failed) {
  if (&Failed == &AsciiPicture)
    return nullptr;
  if (&Failed == &BraillePicture)
    return &AsciiPicture;
  return Traits.Utf8 && !Traits.LinuxConsole ? &BraillePicture : &AsciiPicture;
}

// Lays the picture out for the terminal's current size, or the next picture where its memory
// cannot be had; the next presentation repaints. When no picture's memory can be had, the
// picture stays as it was laid out: false.
bool LayOut(const winsize &Size) {
  const PictureEncoder *Laid = &BestPicture(Size);
  // A picture's buffers that cannot be had are reported as such here, whatever the kernel
  // does about memory short elsewhere, so that the next picture can be tried.
  const std::new_handler Before = std::set_new_handler(nullptr);
  for (;;) {
    try {
      Laid->LayOut(LayoutFor(*Laid, Size));
      break;
    } catch (const std::bad_alloc &) {
      Laid->Release();
      if (!(Laid = NextPicture(*Laid))) {
        std::set_new_handler(Before);
        return false;
      }
    }
  }
  std::set_new_handler(Before);
  const PictureEncoder &Best = *Laid;
  if (&Best != Picture || !PictureShown) {
    if (PictureShown) {
      Send(Picture.load()->Leave);
      Picture.load()->Release();
    }
    Picture = &Best;
    Send(Best.Enter);
    PictureShown = 1;
  }
  return true;
}

void Present() {
  if (!OnScreen)
    return; // given back: the terminal is the shell's until Resume
  const std::string_view Out = Picture.load()->Write(Screen);
  if (Out.empty())
    return;
  Send(Out);
  Send(HideAndPark);
}

// A sixel terminal may draw smaller images than its text area holds (xterm 1000 x 1000 by
// default), and cuts what passes it, margin included: it is asked once, when an image may fit
// with room to spare either way, so that scaled or centred it could pass the limit. That is
// known before the terminal answers when the kernel has its size in pixels.
bool SixelLimitMatters(const winsize &Size) {
  if (SixelGeometryAsked || KittyImages())
    return false;
  const PixelArea Area = KnowsPixels(Size) ? TextArea(Size) : PixelArea{};
  return !KnowsPixels(Size) || Area.Width > Screen.Width || Area.Height > Screen.Height;
}

// Asks the largest sixel image where the answers so far show that it matters, and it was not
// asked with the first questions.
void AskSixelGeometry(const winsize &Size) {
  if (ImageFits(Size) && SixelLimitMatters(Size))
    Ask({.SixelGeometry = true});
}

// Takes the answers that have come; one that changes what the terminal can show lays the
// picture out again at once.
void TakeAnswers() {
  ReadAnswers(Answers, TerminalFd());
  if (!Answers.Changed)
    return;
  Answers.Changed = false;
  const winsize Size = WindowSize();
  AskSixelGeometry(Size);
  LayOut(Size);
  Present();
}

void Close();

// A terminal that cannot address the cursor gets not one escape sequence: it is no display.
bool Open() {
  Traits = ReadTerminalTraits();
  if (TerminalFd() < 0 || !Traits.CursorAddressing ||
      pipe2(ResizePipe, O_NONBLOCK | O_CLOEXEC) != 0)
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
  const winsize Size = WindowSize();
  OnScreen = 1;
  SaveConsoleText(); // the Linux console has no alternate screen
  Send(EnterScreen);
  // Every question that may matter in one round, so that a slow link costs one round trip. The
  // Linux console, tmux and screen show the graphics query as text or as a title, and their
  // pictures are text whatever their size in pixels.
  const bool Images = !Traits.LinuxConsole && !Traits.Multiplexer;
  Ask({.Graphics = Images,
       .PixelSize = Images && !KnowsPixels(Size),
       .SixelGeometry = Images && SixelLimitMatters(Size)});
  if (!LayOut(Size)) { // no memory for any picture: graphics mode cannot be entered
    Close();
    return false;
  }
  Present();
  return true;
}

// Lays the picture out again for the terminal's size now, asking its pixel size when an image
// may fit and the size does not say, and presents it whole.
void Refit() {
  const winsize Size = WindowSize();
  if (DrawsImages() && !KnowsPixels(Size))
    Ask({.PixelSize = true});
  AskSixelGeometry(Size);
  LayOut(Size);
  Present();
}

// Drains the resize notifications; true when there was one.
bool TakeResize() {
  char Bytes[64];
  bool Resized = false;
  while (read(ResizePipe[0], Bytes, sizeof Bytes) > 0)
    Resized = true;
  return Resized;
}

bool Sooner(const timespec &A, const timespec &B) {
  return A.tv_sec != B.tv_sec ? A.tv_sec < B.tv_sec : A.tv_nsec < B.tv_nsec;
}

DisplayEvent Wait(int TimeoutMs) {
  const timespec Deadline = DeadlineAfter(TimeoutMs);
  for (;;) {
    // A terminal that fails to be read or written, or whose foreground cannot be told, is gone.
    if (TerminalLost() || Answers.Failed)
      return DisplayEvent::Lost;
    // The terminal's input is watched only while its answers may be on their way; otherwise
    // only for a hang-up, and what is typed stays queued for the shell. Bytes held back as
    // the start of an answer keep a poll ready: they are looked at again after a moment.
    const bool Answering = OnScreen && Listening(Answers);
    const bool Held = Answering && AnswerHeld(Answers);
    const timespec Look = DeadlineAfter(HeldLookMs);
    pollfd Watch[] = {{ResizePipe[0], POLLIN, 0},
                      {TerminalFd(), static_cast<short>(Answering && !Held ? POLLIN : 0), 0}};
    if (PollUntil(Held && Sooner(Look, Deadline) ? Look : Deadline, Watch, 2) <= 0) {
      if (!Held || !Sooner(Look, Deadline))
        return DisplayEvent::None;
      TakeAnswers();
      continue;
    }
    if (Watch[1].revents & (POLLHUP | POLLERR | POLLNVAL))
      return DisplayEvent::Lost;
    // Given back, the picture is laid out anew when the terminal is taken again.
    if (TakeResize() && OnScreen)
      Refit();
    if ((Watch[1].revents & POLLIN) && OnScreen)
      TakeAnswers();
  }
}

// Bytes that are part of an answer still coming are no keystroke; those that may begin one
// are told once the gap for its next byte has passed.
bool KeyWaiting() {
  if (OnScreen) {
    TakeAnswers();
    if (AnswerHeld(Answers)) {
      AwaitAnswers(Answers, TerminalFd(), AnswerGapMs + HeldLookMs);
      TakeAnswers();
    }
  }
  return Answers.Keystrokes > 0 || TerminalPendingInput() > 0;
}

void Restore();

void Close() {
  sigaction(SIGWINCH, &SavedResizeHandler, nullptr);
  // An answer still on its way would be left for the shell: it is given a moment to come.
  if (OnScreen)
    AwaitAnswers(Answers, TerminalFd(), QueryTimeoutMs);
  Restore();
  close(ResizePipe[0]);
  close(ResizePipe[1]);
  ResizePipe[0] = ResizePipe[1] = -1;
  for (const PictureEncoder *Encoder : Encoders)
    Encoder->Release();
  Picture = nullptr;
  Answers = {};
  SixelGeometryAsked = false;
}

void Restore() {
  if (PictureShown) {
    PictureShown = 0;
    SendBriefly(Picture.load()->Leave);
  }
  if (OnScreen) {
    if (!SendBriefly(LeaveScreen))
      NoteScreenNotGivenBack();
    RestoreConsoleText();
    OnScreen = 0;
  }
  DisableRawMode();
}

// Takes the terminal again as Open did (modes, alternate screen, hidden cursor) and repaints
// the whole picture, since the shell has written on the screen meanwhile.
void Resume() {
  if (!EnableRawMode())
    return;
  OnScreen = 1;
  SaveConsoleText();
  Send(EnterScreen);
  Refit();
}

} // namespace

const DisplayAdapter TerminalDisplay = {
    .Name = "terminal",
    .Width = 640,
    .Height = 480,
    .Open = Open,
    .Present = Present,
    .Wait = Wait,
    .KeyWaiting = KeyWaiting,
    .Close = Close,
    .Restore = Restore,
    .Resume = Resume,
};
