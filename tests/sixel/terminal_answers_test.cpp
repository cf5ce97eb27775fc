// End to end in a pseudo-terminal that answers cube's questions as real terminals and links do:
// cut up, late, twice, out of order, with 8-bit introducers or as a VT52. Whatever the form, the
// run does not end before a key is typed, the shell's input holds only that key afterwards,
// and a terminal that draws images gets them. Each case takes the program's real pauses.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <chrono>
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
};

std::vector<Step> ByteByByte(const std::string &Answer, int EveryMs) {
  std::vector<Step> Steps;
  for (const char Byte : Answer)
    Steps.push_back({EveryMs, std::string(1, Byte)});
  return Steps;
}

const AnswerCase Cases[] = {
    {"CutAt25msAByte", ByteByByte("\x1b[?64;1;2;4;6;9;15;18;21;22c", 25), true},
    {"TenAndAHalfSecondsLate", {{10500, "\x1b[?62;4c"}}, true},
    {"KittyOver300msLink", {{300, "\x1b_Gi=31;OK\x1b\\\x1b[?62;c"}}, true},
    {"TwiceOver300msLink", {{300, "\x1b[?62;4c"}, {200, "\x1b[?62;4c"}}, true},
    {"AttributesTwice", {{0, "\x1b[?62;4c"}, {0, "\x1b[?62;4c"}}, true},
    {"KittysOkAfterTheAttributes", {{0, "\x1b[?62;4c"}, {0, "\x1b_Gi=31;OK\x1b\\"}}, true},
    {"EightBitIntroducer", {{0, "\x9b?62;4c"}}, true},
    {"Vt52Identification", {{0, "\x1b/Z"}}, false},
};

void PrintTo(const AnswerCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class TerminalAnswersTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswersTest, NoAnswerIsTakenForAKeyOrLeftForTheShell) {
  const AnswerCase &Case = GetParam();
  // The text area is the screen's size: an image fits, with no room to spare for a question of
  // the largest sixel image after the answers.
  Session S(Pixels(80, 30, 640, 480), "", {}, SessionShellLineAllInput);
  ASSERT_TRUE(S.ReadUntil("\x1b[c", 5));
  double Answered = S.Seconds();
  for (const Step &Step : Case.Steps)
    Answered += Step.AfterMs / 1000.0;
  std::thread Terminal([&] {
    for (const Step &Step : Case.Steps) {
      std::this_thread::sleep_for(std::chrono::milliseconds(Step.AfterMs));
      ASSERT_EQ(write(S.Terminal, Step.Bytes.data(), Step.Bytes.size()),
                static_cast<ssize_t>(Step.Bytes.size()));
    }
  });
  // A look for a key comes within ten seconds and a half of the whole answer: the run goes on.
  EXPECT_FALSE(S.ReadUntil("exit=", Answered + 10.5 - S.Seconds())) << "ended without a key";
  Terminal.join();
  const bool Image = S.Output.find("\x1bP") != std::string::npos ||
                     S.Output.find("\x1b_Ga=T") != std::string::npos;
  EXPECT_EQ(Image, Case.Image);
  S.Type("q");
  EXPECT_EQ(S.Ending(15), "exit=0 input=[71]") << "the shell's input: only the key typed";
}

INSTANTIATE_TEST_SUITE_P(Answers, TerminalAnswersTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<AnswerCase> &Info) {
                           return std::string(Info.param.Name);
                         });

} // namespace
