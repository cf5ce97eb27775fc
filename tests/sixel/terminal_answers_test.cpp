// End to end in pseudo-terminals that answer cube's questions as real terminals and links do:
// cut up, late, twice, out of order, with 8-bit introducers, as a VT52, with answers to
// questions cube did not ask, or while the terminal does not read. Whatever the form, a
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

using namespace std::chrono_literals;

namespace {

struct Step {
  int AfterMs;       // after the question, or after the step before
  std::string Bytes; // what the terminal sends then
};

struct AnswerCase {
  const char *Name;
  std::vector<Step> Steps;
  bool Image;     // a sixel or kitty image follows
  bool Late;      // the answer comes after the first pause
  bool Large;     // the text area is larger than the screen: the largest image is asked too
  int Pauses = 1; // the pauses the run without a key outlasts
};

std::vector<Step> ByteByByte(const std::string &Answer, int EveryMs) {
  std::vector<Step> Steps;
  for (const char Byte : Answer)
    Steps.push_back({EveryMs, std::string(1, Byte)});
  return Steps;
}

const AnswerCase Cases[] = {
    {"CutAt25msAByte", ByteByByte("\x1b[?64;1;2;4;6;9;15;18;21;22c", 25), true, false, false, 1},
    {"TenAndAHalfSecondsLate", {{10500, "\x1b[?62;4c"}}, true, true, false, 1},
    {"KittyOver300msLink", {{300, "\x1b_Gi=31;OK\x1b\\\x1b[?62;c"}}, true, false, false, 1},
    {"TwiceOver300msLink", {{300, "\x1b[?62;4c"}, {200, "\x1b[?62;4c"}}, true, false, false, 1},
    {"AttributesTwice", {{0, "\x1b[?62;4c"}, {0, "\x1b[?62;4c"}}, true, false, false, 1},
    {"KittysOkAfterTheAttributes",
     {{0, "\x1b[?62;4c"}, {0, "\x1b_Gi=31;OK\x1b\\"}},
     true,
     false,
     false,
     1},
    {"EightBitIntroducer", {{0, "\x9b?62;4c"}}, true, false, false, 1},
    {"Vt52Identification", {{0, "\x1b/Z"}}, false, false, false, 1},
    // mlterm 3.9 refuses the largest image naming another item, with its error status.
    {"Mlterm", {{0, "\x1b[?1;3;0S\x1b[?63;1;2;3;4;6;7;15;18;22;29c"}}, true, false, true, 2},
    {"TwiceOver300msLinkLargeArea",
     {{300, "\x1b[?62;4c"}, {200, "\x1b[?62;4c"}},
     true,
     false,
     true,
     1},
    // The copy comes while the first image waits for a terminal that does not read.
    {"TwiceWhileTheTerminalDoesNotRead",
     {{0, "\x1b[?62;4c"}, {20, "\x1b[?62;4c"}, {400, ""}},
     true,
     false,
     true,
     1},
    // A copy that comes in two pieces, the first too short to be an answer on its own.
    {"CopyInPieces", {{0, "\x1b[?62;4c"}, {50, "\x1b["}, {300, "?62;4c"}}, true, false, false, 1},
    {"AnswersToQuestionsNotAsked",
     {{0, "\x1b[?1;0;256S\x1bP>|xterm(390)\x1b\\\x1b]11;rgb:0/0/0\x07\x1b[2 q\x1b[?62;4c"},
      {30, "\x1b[>41;390;0c\x1bOR"}},
     true,
     false,
     false,
     1},
};

void PrintTo(const AnswerCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// One run of cube in a terminal that plays the case's answers from the moment it is asked.
struct AnsweredRun {
  // The text area is the screen's size, where an image fits with no room to spare for a question
  // of the largest sixel image, or larger.
  Session S;
  double Answered = 0;  // when the whole answer is out, on the session's clock
  long ReadBefore = -1; // what cube had read before the answers
  size_t AnswerBytes = 0;
  std::thread Terminal;

  explicit AnsweredRun(const AnswerCase &Case)
      : S(Case.Large ? Pixels(120, 40, 960, 640) : Pixels(80, 30, 640, 480), "", {},
          SessionShellLineAllInput) {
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
    EXPECT_FALSE(Unkeyed.S.ReadUntil("exit=", Unkeyed.Answered + Case.Pauses * 10 + 0.5 -
                                                  Unkeyed.S.Seconds()))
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

// Answers that come late leave a window as long for a copy of them; a key typed in it, too
// short to be an answer, is told by the gap an answer's next byte has, in which the program
// sleeps: the pause costs the processor no more than an idle one, and the key ends the run
// with it, left for the shell.
TEST(TerminalAnswerWindowTest, KeyAfterLateAnswersIsNoBusyWait) {
  Session S(Pixels(80, 30, 640, 480), "", {}, SessionShellLineAllInput);
  ASSERT_TRUE(S.ReadUntil("\x1b[c", 5));
  const double Asked = S.Seconds();
  std::this_thread::sleep_for(2s);
  S.Type("\x1b[?62;4c");
  std::this_thread::sleep_for(200ms);
  S.Type("q");
  EXPECT_FALSE(S.ReadUntil("exit=", Asked + 9 - S.Seconds())) << "ended before the pause's end";
  const long Used = S.ProgramProcessorMs();
  ASSERT_GE(Used, 0) << "not running";
  // An idle run takes some 10 ms; waiting busily for the window's 2 s took all of them.
  EXPECT_LT(Used, 500) << "processor time while the answers' window ran";
  EXPECT_EQ(S.Ending(15), "exit=0 input=[71]");
}

} // namespace
