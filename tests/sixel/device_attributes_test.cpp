#include "platform/terminal/device_attributes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct ReplyCase {
  const char *Name;
  std::string Bytes;
  bool Answered, Sixel, Kitty;
  int Width, Height, Keystrokes;
};

std::string Repeated(const std::string &Part, int Times) {
  std::string Out;
  for (int I = 0; I < Times; ++I)
    Out += Part;
  return Out;
}

const ReplyCase Cases[] = {
    // Real terminals' answers.
    {"xterm as VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false, 0, 0, 0},
    {"xterm as VT420", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, 0, 0, 0},
    {"foot", "\x1b[?62;4;22c", true, true, false, 0, 0, 0},
    {"WezTerm", "\x1b[?65;4;6;18;22c", true, true, false, 0, 0, 0},
    {"mlterm", "\x1b[?63;1;2;3;4;7;29c", true, true, false, 0, 0, 0},
    {"mlterm 3.9", "\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, true, false, 0, 0, 0},
    {"Windows Terminal", "\x1b[?61;4;6;7;14;21;22;23;24;28;32;42c", true, true, false, 0, 0, 0},
    {"kitty: an empty last feature", "\x1b[?62;c", true, false, false, 0, 0, 0},
    {"tmux", "\x1b[?1;2c", true, false, false, 0, 0, 0},
    {"Linux console", "\x1b[?6c", true, false, false, 0, 0, 0},
    {"VT132: 4 is its class, not a feature", "\x1b[?4;6c", true, false, false, 0, 0, 0},
    {"size then attributes", "\x1b[4;600;900t\x1b[?62;4c", true, true, false, 900, 600, 0},
    // No answer, or keys only.
    {"nothing", "", false, false, false, 0, 0, 0},
    {"a key", "q", false, false, false, 0, 0, 1},
    // Whole sequences of forms not asked for: answers to questions of other programs, or sent
    // by the terminal of its own accord, dropped. A key that sends one while the answers are
    // read is dropped with them.
    {"a control sequence", "\x1b[A", false, false, false, 0, 0, 0},
    {"one like a size report", "\x1b[4~", false, false, false, 0, 0, 0},
    {"one with intermediates", "\x1b[2 q\x1b[?62;4c", true, true, false, 0, 0, 0},
    {"a device control string", "\x1bP1$r0m\x1b\\\x1b[?62;4c", true, true, false, 0, 0, 0},
    {"an operating system command", "\x1b]11;rgb:0000/0000/0000\x07\x1b[?62;c", true, false, false,
     0, 0, 0},
    {"another application command", "\x1b_Xyz\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0},
    {"an SS3 sequence", "\x1bOP\x1b[?62;c", true, false, false, 0, 0, 0},
    {"eight-bit strings",
     "\x90q\x9c\x9d"
     "0;t\x07\x8f"
     "A\x9b?62;4c",
     true, true, false, 0, 0, 0},
    {"a string cancelled", "\x1b]0;t\x18", false, false, false, 0, 0, 6},
    {"a string cut off", "\x1bPq#0", false, false, false, 0, 0, 5},
    {"intermediate, then a parameter", "\x1b[1 2q", false, false, false, 0, 0, 6},
    // Keystrokes around the answers.
    {"keys before and after", "a\x1b[?62;4cbc", true, true, false, 0, 0, 3},
    {"Escape key just before", "\x1b\x1b[?62;4c", true, true, false, 0, 0, 1},
    {"Alt-[ just before", "\x1b[\x1b[?62;4c", true, true, false, 0, 0, 2},
    {"key between the reports", "\x1b[4;480;640tx\x1b[?1;2c", true, false, false, 640, 480, 1},
    // Cut off: not an answer yet, so its bytes are keys.
    {"attributes cut off", "\x1b[?62;4", false, false, false, 0, 0, 7},
    {"after the introducer", "\x1b[?", false, false, false, 0, 0, 3},
    {"size cut off", "\x1b[4;480;64", false, false, false, 0, 0, 10},
    // Malformed.
    {"empty feature", "\x1b[?62;;4c", true, true, false, 0, 0, 0},
    {"no parameter", "\x1b[?c", false, false, false, 0, 0, 0},
    {"no class", "\x1b[?;4c", false, false, false, 0, 0, 0},
    {"other final byte", "\x1b[?62;4x", false, false, false, 0, 0, 0},
    {"size with two parameters", "\x1b[4;480t", false, false, false, 0, 0, 0},
    {"size with four parameters", "\x1b[4;480;640;1t", false, false, false, 0, 0, 0},
    {"other window report", "\x1b[8;24;80t", false, false, false, 0, 0, 0},
    {"space inside", "\x1b[?62; 4c", false, false, false, 0, 0, 9},
    // The largest sixel image: reported, refused, malformed.
    {"sixel geometry", "\x1b[?2;0;1000;1000S\x1b[?63;4c", true, true, false, 0, 0, 0},
    {"sixel geometry refused", "\x1b[?2;3S", false, false, false, 0, 0, 0},
    {"other graphics attribute", "\x1b[?1;0;256S", false, false, false, 0, 0, 0},
    // Eight-bit introducers and a VT52's identification.
    {"eight-bit attributes", "\x9b?62;4c", true, true, false, 0, 0, 0},
    {"eight-bit size", "\x9b\x34;480;640t\x9b?1;2c", true, false, false, 640, 480, 0},
    {"eight-bit graphics answer", "\x9fGi=31;OK\x9c\x1b[?62;c", true, false, true, 0, 0, 0},
    {"VT52", "\x1b/Z", true, false, false, 0, 0, 0},
    // A VT52 and its kin send ESC / and a capital letter: the first and last of them, one sent
    // twice, and the bytes on either side of the capitals, which are keys.
    {"VT50: ESC / A", "\x1b/A", true, false, false, 0, 0, 0},
    {"VT52 without a copier: ESC / K", "\x1b/K", true, false, false, 0, 0, 0},
    {"VT52 sent twice", "\x1b/Z\x1b/Z", true, false, false, 0, 0, 0},
    {"VT52 twice around a key", "\x1b/Ax\x1b/A", true, false, false, 0, 0, 1},
    {"ESC / @ typed", "\x1b/@", false, false, false, 0, 0, 3},
    {"ESC / [ typed", "\x1b/[", false, false, false, 0, 0, 3},
    {"Alt-/ typed", "\x1b/z", false, false, false, 0, 0, 3},
    {"a UTF-8 character ending in 0x9B", "\xc4\x9b\x1b[?62;4c", true, true, false, 0, 0, 2},
    // Overlong.
    {"many features", "\x1b[?62" + Repeated(";1", 100000) + ";4c", true, true, false, 0, 0, 0},
    {"huge numbers", "\x1b[?99999999999999999999;4;77777777777777777777c", true, true, false, 0, 0,
     0},
    {"huge size", "\x1b[4;99999999999999999999;12345t", false, false, false, 9999, 9999, 0},
    {"long garbage", Repeated("\x1b[?;", 5000), false, false, false, 0, 0, 20000},
    // kitty's graphics protocol: an OK to the query before the attributes.
    {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true, 0, 0, 0},
    {"WezTerm: both kinds of image", "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6;18;22c", true, true, true, 0,
     0, 0},
    {"with the size", "\x1b_Gi=31;OK\x1b\\\x1b[4;480;640t\x1b[?62;22c", true, false, true, 640, 480,
     0},
    {"keys around and between", "a\x1b_Gi=31;OK\x1b\\b\x1b[4;480;640t\x1b[?62;cd", true, false,
     true, 640, 480, 3},
    {"the OK alone: the attributes still to come", "\x1b_Gi=31;OK\x1b\\", false, false, true, 0, 0,
     0},
    {"an error: it could not load the image", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", true, false,
     false, 0, 0, 0},
    {"an answer to another id", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0},
    {"after the attributes: too late to count", "\x1b[?62;c\x1b_Gi=31;OK\x1b\\", true, false, false,
     0, 0, 0},
    {"graphics answer cut off", "\x1b_Gi=31;OK\x1b", false, false, false, 0, 0, 11},
    {"no message", "\x1b_Gi=31\x1b\\\x1b[?62;c", true, false, false, 0, 0, 9},
    {"a control byte inside", "\x1b_Gi=31;O\nK\x1b\\", false, false, false, 0, 0, 13},
    {"Alt-_ and G typed", "\x1b_G", false, false, false, 0, 0, 3},
};

TEST(TerminalReplyTest, SortsReportsFromKeystrokes) {
  for (const ReplyCase &Case : Cases) {
    const TerminalReply Reply = ParseTerminalReply(Case.Bytes);
    EXPECT_EQ(Reply.Answered, Case.Answered) << Case.Name;
    EXPECT_EQ(Reply.Sixel, Case.Sixel) << Case.Name;
    EXPECT_EQ(Reply.KittyGraphics, Case.Kitty) << Case.Name;
    EXPECT_EQ(Reply.Width, Case.Width) << Case.Name;
    EXPECT_EQ(Reply.Height, Case.Height) << Case.Name;
    EXPECT_EQ(Reply.Keystrokes, Case.Keystrokes) << Case.Name;
  }
  const TerminalReply Geometry = ParseTerminalReply("\x1b[?2;0;1000;800S");
  EXPECT_TRUE(Geometry.SixelGeometryAnswered);
  EXPECT_EQ(Geometry.SixelWidth, 1000);
  EXPECT_EQ(Geometry.SixelHeight, 800);
  EXPECT_TRUE(ParseTerminalReply("\x1b[?2;3S").SixelGeometryAnswered);
  // mlterm names another item in its refusal; other items' answers are not the geometry.
  const TerminalReply Mlterm = ParseTerminalReply("\x1b[?1;3;0S");
  EXPECT_TRUE(Mlterm.SixelGeometryAnswered);
  EXPECT_EQ(Mlterm.SixelWidth, 0);
  EXPECT_EQ(Mlterm.Keystrokes, 0);
  EXPECT_FALSE(ParseTerminalReply("\x1b[?1;0;256S").SixelGeometryAnswered);
  const TerminalReply Refused = ParseTerminalReply("\x1b[?2;3;1000;800S"); // sizes, not told
  EXPECT_TRUE(Refused.SixelGeometryAnswered);
  EXPECT_EQ(Refused.SixelWidth, 0);
}

// Typed bytes without an Escape, put around a real answer at random places, are all keys.
TEST(TerminalReplyTest, CountsEveryTypedByteAroundAnAnswer) {
  std::mt19937 Random(7);
  const std::string Answer = "\x1b[4;480;640t\x1b[?63;1;2;4;6c";
  for (int Trial = 0; Trial < 500; ++Trial) {
    std::string Typed;
    const int Length = static_cast<int>(Random() % 40);
    for (int I = 0; I < Length; ++I)
      Typed += static_cast<char>(0x20 + Random() % 0x5f); // printable: '[', '?', digits, 'c'...
    const size_t Split = Random() % (Typed.size() + 1);
    const TerminalReply Reply =
        ParseTerminalReply(Typed.substr(0, Split) + Answer + Typed.substr(Split));
    ASSERT_TRUE(Reply.Answered) << Typed;
    ASSERT_TRUE(Reply.Sixel) << Typed;
    ASSERT_EQ(Reply.Width, 640) << Typed;
    ASSERT_EQ(Reply.Keystrokes, Length) << Typed;
  }
}

// Any bytes at all: the parse ends, never counts more keys than bytes, and finds the answer
// only when there is one.
TEST(TerminalReplyTest, RandomBytesNeverConfuseIt) {
  std::mt19937 Random(11);
  const char Alphabet[] = "\x1b[?;0123456789ct\x9b\xff\x00 ~_G=\\OK";
  for (int Trial = 0; Trial < 2000; ++Trial) {
    std::string Bytes;
    const int Length = static_cast<int>(Random() % 64);
    for (int I = 0; I < Length; ++I)
      Bytes += Alphabet[Random() % (sizeof Alphabet - 1)];
    const TerminalReply Reply = ParseTerminalReply(Bytes);
    ASSERT_LE(Reply.Keystrokes, Length);
    if (Bytes.find('c') == std::string::npos) {
      ASSERT_FALSE(Reply.Answered);
    }
    if (Reply.Keystrokes == Length) {
      ASSERT_FALSE(Reply.Answered || Reply.Width || Reply.Height);
    }
  }
}

} // namespace
