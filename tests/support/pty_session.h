// A pseudo-terminal that a test plays, with a shell line in it that runs the built program
// (CUBE_PROGRAM, defined by the test target) and reports its exit status and the key the shell
// could read after it.
#pragma once

#include "tests/support/processor_time.h"
#include "tests/support/terminal_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

// The shell line around cube: after it, the exit status and the key the shell can read.
inline constexpr char SessionShellLine[] =
    "\"$0\" >/dev/null; s=$?; stty -icanon -echo min 0 time 5; "
    "k=$(dd bs=1 count=1 2>/dev/null); printf '\\nexit=%s key=[%s]\\n' $s \"$k\"";

// The same, with all the input the shell can read after cube, in hexadecimal: "input=[71]".
inline constexpr char SessionShellLineAllInput[] =
    "\"$0\" >/dev/null; s=$?; stty -icanon -echo min 0 time 5; "
    "k=$(dd bs=256 count=1 2>/dev/null | od -An -tx1 | tr -d ' \\n'); "
    "printf '\\nexit=%s input=[%s]\\n' $s \"$k\"";

struct Session {
  int Terminal = -1;
  pid_t Shell = -1;
  std::string Output;
  std::chrono::steady_clock::time_point Started;

  // Starts the shell line in a terminal of Size; Typed waits in its input queue before cube runs.
  // The terminal is an xterm in a UTF-8 locale without direct colour, changed by Environment:
  // NAME=VALUE sets a variable, NAME alone unsets it.
  Session(winsize Size, const std::string &Typed = "",
          std::initializer_list<const char *> Environment = {},
          const char *ShellLine = SessionShellLine) {
    int Side = -1;
    if (openpty(&Terminal, &Side, nullptr, nullptr, &Size) != 0)
      return;
    fcntl(Terminal, F_SETFD, FD_CLOEXEC); // no other session's programs hold this terminal
    // What is typed reaches the input queue a moment after the write: the shell starts once
    // the terminal has echoed it.
    if (!Typed.empty()) {
      Type(Typed);
      if (!ReadUntil(Typed, 10))
        ADD_FAILURE() << "the terminal did not take what was typed";
    }
    Shell = fork();
    if (Shell == 0) {
      close(Terminal);
      if (login_tty(Side) != 0)
        _exit(127);
      SetTerminalEnvironment();
      for (const char *Setting : Environment)
        if (const char *Equals = std::strchr(Setting, '='))
          setenv(std::string(Setting, Equals).c_str(), Equals + 1, 1);
        else
          unsetenv(Setting);
      execl("/bin/sh", "sh", "-c", ShellLine, CUBE_PROGRAM, static_cast<char *>(nullptr));
      _exit(127);
    }
    close(Side);
    Started = std::chrono::steady_clock::now();
  }
  ~Session() {
    if (Shell > 0) {
      kill(Shell, SIGKILL);
      waitpid(Shell, nullptr, 0);
    }
    close(Terminal);
  }

  // Reads until Output holds What, from the byte From on; false after Seconds.
  bool ReadUntil(const std::string &What, double Seconds, size_t From = 0) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (Output.find(What, From) == std::string::npos) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          Deadline - std::chrono::steady_clock::now());
      pollfd Watch{Terminal, POLLIN, 0};
      if (Left.count() <= 0 || poll(&Watch, 1, static_cast<int>(Left.count())) <= 0)
        return false;
      char Bytes[65536];
      const ssize_t Read = read(Terminal, Bytes, sizeof Bytes);
      if (Read <= 0)
        return false;
      Output.append(Bytes, static_cast<size_t>(Read));
    }
    return true;
  }
  void Type(const std::string &Bytes) {
    ASSERT_EQ(write(Terminal, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
  void Resize(winsize Size) { ASSERT_EQ(ioctl(Terminal, TIOCSWINSZ, &Size), 0); }
  // Reads until Count sixel images have ended after the byte From.
  bool ReadImages(int Count, double Seconds, size_t From = 0) {
    for (int N = 0; N < Count; ++N) {
      if (!ReadUntil("\x1bP", Seconds, From))
        return false;
      From = Output.find("\x1bP", From);
      if (!ReadUntil("\x1b\\", Seconds, From))
        return false;
      From = Output.find("\x1b\\", From) + 2;
    }
    return true;
  }
  // The program the shell line runs, or 0 while it has none.
  pid_t Program() const {
    std::ifstream Children("/proc/" + std::to_string(Shell) + "/task/" + std::to_string(Shell) +
                           "/children");
    long Pid = 0;
    Children >> Pid;
    return static_cast<pid_t>(Pid);
  }
  // Bytes the program has read, all descriptors together; -1 when it cannot tell.
  long ProgramRead() const {
    std::ifstream Io("/proc/" + std::to_string(Program()) + "/io");
    std::string Field;
    long Bytes = -1;
    while (Io >> Field >> Bytes && Field != "rchar:")
      Bytes = -1;
    return Bytes;
  }
  // The processor time the program has used, user and system, in milliseconds; -1 when it has
  // ended.
  long ProgramProcessorMs() const { return ProcessorMs(Program()); }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  }
  // The shell's report after cube: "exit=N key=[K]" (or "input=[...]"), or "" when it did not
  // come in Seconds.
  std::string Ending(double Seconds) {
    const size_t From = Output.size();
    if (!ReadUntil("]\r\n", Seconds, From) && !ReadUntil("]\n", 0, From))
      return "";
    const size_t At = Output.find("exit=", From);
    return At == std::string::npos ? "" : Output.substr(At, Output.find(']', At) + 1 - At);
  }
};
