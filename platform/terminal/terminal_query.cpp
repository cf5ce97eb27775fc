#include "platform/terminal/terminal_query.h"

#include "platform/console/posix/controlling_terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

// A query action for a one-pixel image: a terminal that speaks the protocol answers whether it
// could load it, and keeps nothing.
constexpr std::string_view AskGraphics = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view AskSize = "\x1b[14t";
constexpr std::string_view AskSixelGeometry = "\x1b[?2;1;0S";
constexpr std::string_view AskAttributes = "\x1b[c";
constexpr int ShortestAnswer = 3; // a VT52's ESC / Z
constexpr timespec FailedPollSlice{0, 10'000'000};

Millis Now() {
  return AnswerClock();
}

// Writes the questions, waiting for room as long as it takes; a write that fails, or is
// interrupted without end, loses the terminal.
void WriteAll(TerminalAnswers &A, int Fd, std::string_view Text) {
  int Interrupted = 0;
  while (!Text.empty()) {
    const ssize_t Written = write(Fd, Text.data(), Text.size());
    if (Written > 0) {
      Text.remove_prefix(static_cast<size_t>(Written));
      Interrupted = 0;
    } else if (Written < 0 && errno == EINTR && ++Interrupted < MaxInterruptions) {
      continue;
    } else if (Written < 0 && errno == EAGAIN) {
      pollfd Room{Fd, POLLOUT, 0};
      if (poll(&Room, 1, QueryTimeoutMs) < 0)
        nanosleep(&FailedPollSlice, nullptr);
    } else {
      A.Failed = true;
      return;
    }
  }
}

bool AnswerAwaited(TerminalAnswers &A, Millis At) {
  if (A.Awaited > 0 && At - A.AskedAt >= AnswerPatienceMs)
    A.Awaited = 0; // a terminal that never answers
  return A.Awaited > 0;
}

bool Reading(TerminalAnswers &A, Millis At) {
  return AnswerAwaited(A, At) || InAnswer(A.Parser) || At < A.SettleUntil || A.Held > 0;
}

void Record(TerminalAnswers &A, const Answer &Done, Millis At) {
  switch (Done.Kind) {
  case AnswerKind::None:
  case AnswerKind::Unknown:
    return;
  case AnswerKind::Attributes: {
    if (A.Awaited == 0)
      return; // sent again: taken off the queue, and nothing more
    if (Done.Sixel && !A.Sixel)
      A.Sixel = A.Changed = true;
    // A copy of an earlier round's answer may end this round before its own answer comes: the
    // window is as long as the slowest round trip seen.
    const Millis Took = At - A.AskedAt;
    A.RoundTrip = std::max(A.RoundTrip, Took);
    if (--A.Awaited == 0)
      A.SettleUntil = At + AnswerSettleMs + A.RoundTrip;
    return;
  }
  case AnswerKind::PixelSize:
    A.Changed = A.Changed || A.Width != Done.Width || A.Height != Done.Height;
    A.Width = Done.Width;
    A.Height = Done.Height;
    return;
  case AnswerKind::SixelGeometry:
    if (Done.Width > 0 && Done.Height > 0) {
      A.Changed = A.Changed || A.SixelWidth != Done.Width || A.SixelHeight != Done.Height;
      A.SixelWidth = Done.Width;
      A.SixelHeight = Done.Height;
    }
    return;
  case AnswerKind::Graphics:
    // Terminals answer in order: an OK after the attributes is not the query's.
    if (Done.GraphicsOk && A.Awaited > 0 && !A.KittyGraphics)
      A.KittyGraphics = A.Changed = true;
    return;
  }
}

// Calls Call again while it is interrupted, a bounded number of times; its last result. A call
// interrupted without end, like one that fails, loses the terminal.
template <typename F> int Uninterrupted(TerminalAnswers &A, F Call) {
  int Result = -1;
  for (int Tries = 0; Tries < MaxInterruptions; ++Tries)
    if ((Result = Call()) >= 0 || errno != EINTR)
      break;
  if (Result < 0 && errno != EAGAIN)
    A.Failed = true;
  return Result;
}

} // namespace

// The terminal's answers come in real time, whatever clock the pauses run on.
Millis AnswerClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AskTerminal(TerminalAnswers &A, int Fd, TerminalQuestions Ask) {
  std::string Questions;
  if (Ask.Graphics)
    Questions += AskGraphics;
  if (Ask.PixelSize)
    Questions += AskSize;
  if (Ask.SixelGeometry)
    Questions += AskSixelGeometry;
  Questions += AskAttributes;
  A.AskedAt = Now();
  ++A.Awaited;
  WriteAll(A, Fd, Questions);
}

bool Listening(const TerminalAnswers &A) {
  const Millis At = Now();
  return (A.Awaited > 0 && At - A.AskedAt < AnswerPatienceMs) || InAnswer(A.Parser) ||
         At < A.SettleUntil || A.Held > 0;
}

void ReadAnswers(TerminalAnswers &A, int Fd) {
  int Queued = 0;
  for (Millis At = Now(); Reading(A, At) && !A.Failed; At = Now()) {
    if (Queued == 0 &&
        (Uninterrupted(A, [&] { return ioctl(Fd, FIONREAD, &Queued); }) != 0 || Queued <= 0)) {
      // Nothing more queued: an answer begun that stays cut off too long was typed.
      if (InAnswer(A.Parser) && At - A.LastByteAt >= AnswerGapMs)
        A.Keystrokes += AbandonAnswer(A.Parser);
      A.Held = 0;
      return;
    }
    // After the answers expected, fewer bytes than the shortest answer may begin one sent again
    // or be keys: left queued, they are keys once no further byte has come for the gap, and
    // then the answers are read no more.
    if (!AnswerAwaited(A, At) && !InAnswer(A.Parser) && Queued < ShortestAnswer) {
      if (Queued != A.Held) {
        A.Held = Queued;
        A.HeldSince = At;
      } else if (At - A.HeldSince >= AnswerGapMs) {
        A.Held = 0;
        A.SettleUntil = 0;
      }
      return;
    }
    A.Held = 0;
    // No read that waits, where poll can tell: what the count promised may have gone meanwhile.
    pollfd Ready{Fd, POLLIN, 0};
    if (poll(&Ready, 1, 0) == 0)
      return;
    uint8_t Byte;
    const ssize_t Read = Uninterrupted(A, [&] { return static_cast<int>(read(Fd, &Byte, 1)); });
    if (Read <= 0)
      return;
    --Queued;
    Answer Done;
    const int Keys = FeedAnswer(A.Parser, Byte, Done);
    A.Keystrokes += Keys;
    A.LastByteAt = At;
    Record(A, Done, At);
    // A key after the last answer expected: what follows is typed too, and stays queued.
    if (Keys > 0 && !AnswerAwaited(A, At) && !InAnswer(A.Parser))
      A.SettleUntil = 0;
  }
}

bool AnswerHeld(const TerminalAnswers &A) {
  return A.Held > 0;
}

void AwaitAnswers(TerminalAnswers &A, int Fd, int TimeoutMs) {
  const Millis Deadline = Now() + TimeoutMs;
  for (;;) {
    ReadAnswers(A, Fd);
    const Millis At = Now();
    const bool Held = AnswerHeld(A);
    if ((!AnswerAwaited(A, At) && !InAnswer(A.Parser) && !Held) || At >= Deadline || A.Failed)
      return;
    // Held bytes keep poll ready: the queue is looked at again after a moment instead.
    pollfd Watch{Fd, static_cast<short>(Held ? 0 : POLLIN), 0};
    const int Ready =
        poll(&Watch, 1,
             static_cast<int>(std::min<Millis>(Deadline - At, Held ? HeldLookMs : AnswerGapMs)));
    if (Ready < 0) {
      // Without a working poll the queue is looked at again after a moment: answers left
      // unread would reach the shell when the program stops. A signal's interruption waits
      // as long, so that one that comes without end costs no more.
      nanosleep(&FailedPollSlice, nullptr);
      continue;
    }
    if (Ready > 0 && !(Watch.revents & POLLIN))
      return; // hung up
  }
}

void DiscountTimeAway(TerminalAnswers &A, Millis Since) {
  const Millis Away = Now() - Since;
  if (Away <= 0)
    return;
  if (A.Awaited > 0)
    A.AskedAt += Away;
  if (A.SettleUntil > Since)
    A.SettleUntil += Away;
  if (InAnswer(A.Parser))
    A.LastByteAt += Away;
  if (A.Held > 0)
    A.HeldSince += Away;
}
