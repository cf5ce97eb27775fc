// Loaded into cube with LD_PRELOAD: system calls that fail as a sick system makes them fail.
// FAILING_CALLS names the calls (write, read, poll, fionread, tcsetattr, tcgetpgrp, nanosleep,
// separated by commas), FAILING_ERRNO the error (EINTR, EIO, ENOTTY, ENOMEM), FAILING_FROM the
// first call that fails, counted for each call apart (1: every one); write, read and fionread
// count and fail only on terminals. Only the program named cube is touched, so that the shell
// around it works. The first failure leaves the file FAILING_MARK names, so that the test knows
// the shim was in effect.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Call { Write, Read, Poll, Fionread, Tcsetattr, Tcgetpgrp, Nanosleep, Calls };
const char *const Names[Calls] = {"write",     "read",      "poll",     "fionread",
                                  "tcsetattr", "tcgetpgrp", "nanosleep"};

struct Settings {
  bool Failing[Calls] = {};
  int Error = 0;
  long From = 1;
};

const Settings &Configured() {
  static const Settings Set = [] {
    Settings S;
    if (std::strcmp(program_invocation_short_name, "cube") != 0)
      return S;
    const char *List = getenv("FAILING_CALLS"), *Error = getenv("FAILING_ERRNO"),
               *From = getenv("FAILING_FROM");
    const std::string Calls = List ? std::string(",") + List + "," : "";
    for (int C = 0; C < ::Calls; ++C)
      S.Failing[C] = Calls.find(std::string(",") + Names[C] + ",") != std::string::npos;
    const std::string E = Error ? Error : "";
    S.Error = E == "EINTR" ? EINTR : E == "ENOTTY" ? ENOTTY : E == "ENOMEM" ? ENOMEM : EIO;
    S.From = From ? std::atol(From) : 1;
    return S;
  }();
  return Set;
}

// Whether this call of C fails, and then errno set.
bool Fails(Call C) {
  static long Count[Calls];
  const Settings &S = Configured();
  if (!S.Failing[C] || ++Count[C] < S.From)
    return false;
  static bool Marked;
  if (!Marked) {
    Marked = true;
    if (const char *Mark = getenv("FAILING_MARK"))
      close(open(Mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  errno = S.Error;
  return true;
}

template <typename F> F Next(const char *Name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

} // namespace

extern "C" {

ssize_t write(int Fd, const void *Bytes, size_t Length) {
  static const auto Real = Next<ssize_t (*)(int, const void *, size_t)>("write");
  if (isatty(Fd) && Fails(Write))
    return -1;
  return Real(Fd, Bytes, Length);
}

ssize_t read(int Fd, void *Bytes, size_t Length) {
  static const auto Real = Next<ssize_t (*)(int, void *, size_t)>("read");
  if (isatty(Fd) && Fails(Read))
    return -1;
  return Real(Fd, Bytes, Length);
}

int poll(pollfd *Fds, nfds_t Count, int Timeout) {
  static const auto Real = Next<int (*)(pollfd *, nfds_t, int)>("poll");
  if (Fails(Poll))
    return -1;
  return Real(Fds, Count, Timeout);
}

int ioctl(int Fd, unsigned long Request, ...) {
  static const auto Real = Next<int (*)(int, unsigned long, void *)>("ioctl");
  va_list Arguments;
  va_start(Arguments, Request);
  void *Argument = va_arg(Arguments, void *);
  va_end(Arguments);
  if (Request == FIONREAD && isatty(Fd) && Fails(Fionread))
    return -1;
  return Real(Fd, Request, Argument);
}

int tcsetattr(int Fd, int When, const termios *Modes) {
  static const auto Real = Next<int (*)(int, int, const termios *)>("tcsetattr");
  if (Fails(Tcsetattr))
    return -1;
  return Real(Fd, When, Modes);
}

pid_t tcgetpgrp(int Fd) {
  static const auto Real = Next<pid_t (*)(int)>("tcgetpgrp");
  if (Fails(Tcgetpgrp))
    return -1;
  return Real(Fd);
}

int nanosleep(const timespec *Length, timespec *Left) {
  static const auto Real = Next<int (*)(const timespec *, timespec *)>("nanosleep");
  if (Fails(Nanosleep))
    return -1;
  return Real(Length, Left);
}

} // extern "C"
