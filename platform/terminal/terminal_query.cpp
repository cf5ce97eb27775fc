#include "platform/terminal/terminal_query.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A query action for a one-pixel image: a terminal that speaks the protocol answers whether it
// could load it, and keeps nothing.
constexpr std::string_view AskGraphics = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view AskSize = "\x1b[14t";
constexpr std::string_view AskSixelGeometry = "\x1b[?2;1;0S";
constexpr std::string_view AskAttributes = "\x1b[c";

void WriteAll(int Fd, std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Written = write(Fd, Text.data(), Text.size());
    if (Written < 0 && errno == EINTR)
      continue;
    if (Written <= 0)
      return;
    Text.remove_prefix(static_cast<size_t>(Written));
  }
}

} // namespace

TerminalReply QueryTerminal(int Fd, TerminalQuestions Ask) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(QueryTimeoutMs);
  // All questions in one write, the attributes last: terminals answer in order, so the
  // attributes report closes the round trip.
  std::string Questions;
  if (Ask.Graphics)
    Questions += AskGraphics;
  if (Ask.PixelSize)
    Questions += AskSize;
  if (Ask.SixelGeometry)
    Questions += AskSixelGeometry;
  Questions += AskAttributes;
  WriteAll(Fd, Questions);

  // Enough for all the answers and what a user can type meanwhile; a terminal that sends more
  // leaves the rest in the queue, where it counts as keystrokes.
  char Received[1024];
  size_t Length = 0;
  for (;;) {
    const TerminalReply Reply = ParseTerminalReply({Received, Length});
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (Reply.Answered || Length == sizeof Received || Left <= 0)
      return Reply;
    pollfd Watch{Fd, POLLIN, 0};
    const int Ready = poll(&Watch, 1, static_cast<int>(Left));
    if (Ready < 0 && errno == EINTR)
      continue;
    if (Ready <= 0 || !(Watch.revents & POLLIN))
      return Reply;
    const ssize_t Read = read(Fd, Received + Length, sizeof Received - Length);
    if (Read < 0 && errno == EINTR)
      continue;
    if (Read <= 0)
      return Reply;
    Length += static_cast<size_t>(Read);
  }
}
