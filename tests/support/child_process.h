// What the tests need of a program they start: how it ended, and what it wrote to a pipe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The exit code of the child Pid, as a shell gives it (128 + the signal when one ended it), once
// it has ended by Deadline; Pid is then -1. Nothing when it is still running at Deadline or was
// never started.
inline std::optional<int> ExitCodeBy(pid_t &Pid, std::chrono::steady_clock::time_point Deadline) {
  using namespace std::chrono_literals;
  for (;;) {
    int How;
    if (Pid > 0 && waitpid(Pid, &How, WNOHANG) == Pid) {
      Pid = -1;
      return WIFEXITED(How) ? WEXITSTATUS(How) : 128 + WTERMSIG(How);
    }
    if (Pid <= 0 || std::chrono::steady_clock::now() >= Deadline)
      return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

// All that the pipe Fd holds up to its end, or up to what it holds now when it does not block;
// empty when Fd is -1.
inline std::string PipeText(int Fd) {
  std::string Text;
  char Buffer[512];
  ssize_t Length;
  while (Fd >= 0 && (Length = read(Fd, Buffer, sizeof Buffer)) > 0)
    Text.append(Buffer, static_cast<size_t>(Length));
  return Text;
}
