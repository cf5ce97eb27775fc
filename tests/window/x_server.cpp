#include "tests/window/x_server.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

XServer StartXServer(const std::string &ScreenSize, const XServerAccess &Access) {
  const std::string Screen = ScreenSize + "x24";
  int Ready[2];
  if (pipe2(Ready, O_CLOEXEC) != 0)
    return {};
  const pid_t Pid = fork();
  if (Pid == 0) {
    // Xvfb writes the display number it chose on descriptor 3 once it is ready. It is never
    // reset: a server that resets as its last client goes turns away the next one meanwhile.
    dup2(Ready[1], 3);
    std::vector<const char *> Arguments = {"Xvfb",
                                           "-displayfd",
                                           "3",
                                           "-screen",
                                           "0",
                                           Screen.c_str(),
                                           Access.Tcp ? "-listen" : "-nolisten",
                                           "tcp",
                                           "-noreset"};
    if (!Access.AuthorityFile.empty())
      Arguments.insert(Arguments.end(), {"-auth", Access.AuthorityFile.c_str()});
    Arguments.push_back(nullptr);
    execvp("Xvfb", const_cast<char *const *>(Arguments.data()));
    _exit(127);
  }
  close(Ready[1]);
  std::string Number;
  char C;
  while (Pid > 0 && read(Ready[0], &C, 1) == 1 && C != '\n')
    Number += C;
  close(Ready[0]);
  if (Number.empty()) {
    XServer Failed{Pid, ""};
    StopXServer(Failed);
    return {};
  }
  return {Pid, ":" + Number};
}

bool StartWindowManager(XServer &Server, Display *X, Window Managed, Clock::time_point Deadline) {
  if ((Server.WindowManager = fork()) < 0)
    return false;
  if (Server.WindowManager == 0) {
    const int Quiet = open("/dev/null", O_WRONLY);
    dup2(Quiet, STDOUT_FILENO);
    dup2(Quiet, STDERR_FILENO);
    setenv("DISPLAY", Server.Name.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", nullptr);
    _exit(127);
  }
  // A window manager that follows the desktop conventions says how large the frame is that it
  // put around the window.
  const Atom Frame = XInternAtom(X, "_NET_FRAME_EXTENTS", False);
  for (;;) {
    Atom Type;
    int Format;
    unsigned long Items, Left;
    unsigned char *Data = nullptr;
    const bool Framed = XGetWindowProperty(X, Managed, Frame, 0, 4, False, AnyPropertyType, &Type,
                                           &Format, &Items, &Left, &Data) == Success &&
                        Items == 4;
    XFree(Data);
    if (Framed || Clock::now() >= Deadline)
      return Framed;
    std::this_thread::sleep_for(20ms);
  }
}

void StopXServer(XServer &Server) {
  if (Server.WindowManager > 0) {
    kill(Server.WindowManager, SIGKILL);
    waitpid(Server.WindowManager, nullptr, 0);
  }
  if (Server.Pid <= 0)
    return;
  kill(Server.Pid, SIGKILL);
  waitpid(Server.Pid, nullptr, 0);
  Server = {};
}

std::string UnusedDisplay() {
  // Servers started with -displayfd take the lowest free numbers; these lie far above them.
  for (int Number = 1000;; ++Number) {
    const std::string N = std::to_string(Number);
    if (access(("/tmp/.X" + N + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + N).c_str(), F_OK) != 0)
      return ":" + N;
  }
}
