// End to end in pseudo-terminals that answer cube's questions as real terminals and links do:
// cut up, late, twice, out of order, with 8-bit introducers or as a VT52. Whatever the form, a
// terminal that draws images gets them, and each case runs cube twice side by side: once with
// no key, where the run does not end at the pause's end and, ended by a signal, leaves the
// shell nothing; once with a key typed after the answers were read, which ends the run with
// the pause and is all the shell's input afterwards. An answer after the first pause gets only
// the run without a key, ended once its image shows: the second look for a key would take
// another pause (the display's own test takes an answer across a look).
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Step {
  int AfterMs;       // after the question, or after the step before
  std::string Bytes; // what the terminal sends then
};

struct AnswerCase {
  const char *Name;
  std::vector<Step> Steps;
  bool Image; // a sixel or kitty image follows
  bool Late;  // the answer comes after the first pause
};

std::vector<Step> ByteByByte(const std::string &Answer, int EveryMs) {
  std::vector<Step> Steps;
  for (const char Byte : Answer)
    Steps.push_back({EveryMs, std::string(1, Byte)});
  return Steps;
}

const AnswerCase Cases[] = {
    {"CutAt25msAByte", ByteByByte("\x1b[?64;1;2;4;6;9;15;18;21;22c", 25), true, false},
    {"TenAndAHalfSecondsLate", {{10500, "\x1b[?62;4c"}}, true, true},
    {"KittyOver300msLink", {{300, "\x1b_Gi=31;OK\x1b\\\x1b[?62;c"}}, true, false},
    {"TwiceOver300msLink", {{300, "\x1b[?62;4c"}, {200, "\x1b[?62;4c"}}, true, false},
    {"AttributesTwice", {{0, "\x1b[?62;4c"}, {0, "\x1b[?62;4c"}}, true, false},
    {"KittysOkAfterTheAttributes", {{0, "\x1b[?62;4c"}, {0, "\x1b_Gi=31;OK\x1b\\"}}, true, false},
    {"EightBitIntroducer", {{0, "\x9b?62;4c"}}, true, false},
    {"Vt52Identification", {{0, "\x1b/Z"}}, false, false},
};

void PrintTo(const AnswerCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// One run of cube in a terminal that plays the case's answers from the moment it is asked.
struct AnsweredRun {
  // The text area is the screen's size: an image fits, with no room to spare for a question of
  // the largest sixel image after the answers.
  Session S{Pixels(80, 30, 640, 480), "", {}, SessionShellLineAllInput};
  double Answered = 0;  // when the whole answer is out, on the session's clock
  long ReadBefore = -1; // what cube had read before the answers
  size_t AnswerBytes = 0;
  std::thread Terminal;

  explicit AnsweredRun(const AnswerCase &Case) {
    if (!S.ReadUntil("\x1b[c", 5))
      return;
    Answered = S.Seconds();
    ReadBefore = S.ProgramRead();
    for (const Step &Step : Case.Steps) {
      Answered += Step.AfterMs / 1000.0;
      AnswerBytes += Step.Bytes.size();
    }
    Terminal = std::thread([this, &Case] {
      for (const Step &Step : Case.Steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Step.AfterMs));
        ASSERT_EQ(write(S.Terminal, Step.Bytes.data(), Step.Bytes.size()),
                  static_cast<ssize_t>(Step.Bytes.size()));
      }
    });
  }
  ~AnsweredRun() {
    if (Terminal.joinable())
      Terminal.join();
  }
  bool Asked() const { return Answered > 0 && ReadBefore >= 0; }
  bool ShowsImage() const {
    return S.Output.find("\x1bP") != std::string::npos ||
           S.Output.find("\x1b_Ga=T") != std::string::npos;
  }
  // Waits until cube has shown an image.
  bool AwaitImage() {
    return Within([this] { return ShowsImage(); });
  }
  // Waits until cube has read as many bytes as the answers hold (once asked, the terminal is
  // all it reads).
  bool AnswersRead() {
    Terminal.join();
    return Within(
        [this] { return S.ProgramRead() >= ReadBefore + static_cast<long>(AnswerBytes); });
  }
  // Reads what cube writes until Holds() or ten seconds have passed; whether it held.
  template <typename Condition> bool Within(Condition Holds) {
    for (int Waited = 0; Waited < 10000; Waited += 20) {
      if (Holds())
        return true;
      S.ReadUntil("\x1b", 0.02, S.Output.size());
    }
    return Holds();
  }
};

class TerminalAnswersTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswersTest, NoAnswerIsTakenForAKeyOrLeftForTheShell) {
  const AnswerCase &Case = GetParam();
  std::optional<AnsweredRun> Keyed;
  if (!Case.Late)
    Keyed.emplace(Case);
  AnsweredRun Unkeyed(Case);
  ASSERT_TRUE((!Keyed || Keyed->Asked()) && Unkeyed.Asked()) << "the attributes never asked";

  // Typed once the answers are read, a key ends the run with the pause it falls in; it is the
  // shell's to read.
  if (Keyed) {
    ASSERT_TRUE(Keyed->AnswersRead()) << "the answers left unread";
    Keyed->S.Type("q");
    EXPECT_EQ(Keyed->S.Ending(15), "exit=0 input=[71]") << "the shell's input: only the key typed";
  }

  // Without a key, the look at the pause's end after the whole answer finds none. An answer
  // after the first pause is seen taken (the image) before the run is ended.
  ASSERT_TRUE(Unkeyed.AnswersRead()) << "the answers left unread";
  if (Case.Image) {
    EXPECT_TRUE(Unkeyed.AwaitImage()) << "no image after the answer";
  }
  if (!Case.Late) {
    EXPECT_FALSE(Unkeyed.S.ReadUntil("exit=", Unkeyed.Answered + 10.5 - Unkeyed.S.Seconds()))
        << "ended without a key";
  }
  EXPECT_EQ(Unkeyed.ShowsImage(), Case.Image);
  ASSERT_GT(Unkeyed.S.Program(), 0) << "ended without a key";
  kill(Unkeyed.S.Program(), SIGTERM);
  EXPECT_EQ(Unkeyed.S.Ending(15), "exit=143 input=[]") << "answers left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Answers, TerminalAnswersTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<AnswerCase> &Info) {
                           return std::string(Info.param.Name);
                         });

} // namespace
