// How soon a terminal that draws images gets one when its answers come late, as over a slow
// link: cube runs in a pseudo-terminal that answers its questions as a sixel terminal would,
// DELAY milliseconds after they were asked, and the times from the question to the first
// picture and to the first sixel image are printed.
// Run: build/bench/answer_delay_bench CUBE [DELAY_MS [RUNS]]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

// Reads the program's output into Out until it holds What after From; false after 20 s, true
// after a millisecond without output when Briefly.
bool ReadUntil(int Terminal, std::string &Out, const std::string &What, size_t From = 0,
               bool Briefly = false) {
  const auto Deadline = Clock::now() + std::chrono::seconds(20);
  while (Out.find(What, From) == std::string::npos) {
    pollfd Watch{Terminal, POLLIN, 0};
    const int Ready = poll(&Watch, 1, Briefly ? 1 : 100);
    if (Clock::now() > Deadline || Ready < 0)
      return false;
    if (Ready == 0 && Briefly)
      return true;
    char Bytes[65536];
    const ssize_t Read = Watch.revents & POLLIN ? read(Terminal, Bytes, sizeof Bytes) : 0;
    if (Read < 0)
      return false;
    Out.append(Bytes, static_cast<size_t>(Read));
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: answer_delay_bench CUBE [DELAY_MS [RUNS]]\n");
    return 2;
  }
  const int Delay = argc > 2 ? std::atoi(argv[2]) : 300, Runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::printf("answers %d ms late: question to first picture, to first sixel image (ms)\n", Delay);
  for (int Run = 0; Run < Runs; ++Run) {
    winsize Size{40, 120, 960, 640};
    int Terminal;
    const pid_t Cube = forkpty(&Terminal, nullptr, nullptr, &Size);
    if (Cube == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(argv[1], argv[1], static_cast<char *>(nullptr));
      _exit(127);
    }
    std::string Out;
    if (!ReadUntil(Terminal, Out, "\x1b[c"))
      return 1;
    const auto Asked = Clock::now(), AnswerAt = Asked + std::chrono::milliseconds(Delay);
    const size_t Asking = Out.find("\x1b[c");
    Clock::time_point Picture{}, Image{};
    bool Answered = false;
    while (Image == Clock::time_point{}) {
      if (!Answered && Clock::now() >= AnswerAt) {
        const std::string Answer = "\x1b[?62;4;22c";
        if (write(Terminal, Answer.data(), Answer.size()) != static_cast<ssize_t>(Answer.size()))
          return 1;
        Answered = true;
      }
      const size_t Before = Out.size();
      if (!ReadUntil(Terminal, Out, "\x1b", Before, true)) // the next output, if any
        return 1;
      // The first picture is braille (UTF-8 begins with 0xE2), until the answer brings the image.
      if (Picture == Clock::time_point{} && Out.find('\xe2', Asking) != std::string::npos)
        Picture = Clock::now();
      if (Out.find("\x1bP", Asking) != std::string::npos)
        Image = Clock::now();
    }
    std::printf("%8.1f %8.1f\n", Ms(Picture - Asked), Ms(Image - Asked));
    kill(Cube, SIGKILL);
    waitpid(Cube, nullptr, 0);
    close(Terminal);
  }
  return 0;
}
