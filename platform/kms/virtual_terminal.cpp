/*
 * Controls the controlling terminal's console through ioctls. The first take saves the switching
 * mode it finds, and giving back restores it; both work from the same saved mode and flags.
 * Forgetting only marks the saved mode stale, so the next take reads it again.
 */
#include "platform/kms/virtual_terminal.h"

#include "platform/console/posix/controlling_terminal.h"

#include <csignal>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

namespace {

constexpr unsigned VirtualTerminalMajor = 4; // ttys 1 to 63 are virtual terminals
constexpr unsigned LastVirtualTerminal = 63;

vt_mode FoundSwitching;
bool Found;
// Set once VT_SETMODE has succeeded; a volatile sig_atomic_t because a signal handler may give the
// terminal back.
volatile sig_atomic_t Taken;

} // namespace

unsigned VirtualTerminalNumber() {
  unsigned Device = 0;
  // Device 4:3 gives 3; 4:0 (the foreground console's alias) and 4:64 (a serial port) give 0.
  if (TerminalFd() < 0 || ioctl(TerminalFd(), TIOCGDEV, &Device) != 0 ||
      major(Device) != VirtualTerminalMajor || minor(Device) < 1 ||
      minor(Device) > LastVirtualTerminal)
    return 0;
  return minor(Device);
}

bool OnVirtualTerminal() {
  int Mode = 0;
  return VirtualTerminalNumber() != 0 && ioctl(TerminalFd(), KDGETMODE, &Mode) == 0 &&
         Mode == KD_TEXT;
}

bool VirtualTerminalActive() {
  vt_stat State{};
  return ioctl(TerminalFd(), VT_GETSTATE, &State) == 0 && State.v_active == VirtualTerminalNumber();
}

bool TakeVirtualTerminal(int SwitchSignal) {
  const int Fd = TerminalFd();
  // Read only once: a second take would find VT_PROCESS here, and giving back would then restore
  // that.
  if (!Found && ioctl(Fd, VT_GETMODE, &FoundSwitching) != 0)
    return false;
  Found = true;
  vt_mode Switching{};
  Switching.mode = VT_PROCESS;
  Switching.relsig = static_cast<short>(SwitchSignal);
  Switching.acqsig = static_cast<short>(SwitchSignal);
  if (ioctl(Fd, VT_SETMODE, &Switching) != 0)
    return false;
  Taken = 1;
  return true;
}

bool AllowSwitchAway() {
  return ioctl(TerminalFd(), VT_RELDISP, 1) == 0;
}

void AcknowledgeSwitchBack() {
  ioctl(TerminalFd(), VT_RELDISP, VT_ACKACQ);
}

void GiveBackVirtualTerminal() {
  if (!Taken)
    return;
  Taken = 0;
  ioctl(TerminalFd(), VT_SETMODE, &FoundSwitching);
}

void RedrawVirtualTerminal() {
  // Leaving graphics mode repaints the console whole.
  ioctl(TerminalFd(), KDSETMODE, KD_GRAPHICS);
  ioctl(TerminalFd(), KDSETMODE, KD_TEXT);
}

void ForgetVirtualTerminal() {
  Found = false;
}
