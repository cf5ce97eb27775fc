#include "tests/window/x_server.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

XServer StartXServer() {
  int Ready[2];
  if (pipe2(Ready, O_CLOEXEC) != 0)
    return {};
  const pid_t Pid = fork();
  if (Pid == 0) {
    // Xvfb writes the display number it chose on descriptor 3 once it is ready.
    dup2(Ready[1], 3);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
           nullptr);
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

void StopXServer(XServer &Server) {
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
