#include "platform/terminal/terminal_traits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

const char *const Variables[] = {"TERM", "COLORTERM", "TMUX", "STY", "LC_ALL", "LC_CTYPE", "LANG"};

// Sets the variables that Settings names (NAME=VALUE) and unsets the others of Variables for
// as long as it lives.
struct Environment {
  std::optional<std::string> Saved[std::size(Variables)];
  explicit Environment(std::initializer_list<const char *> Settings) {
    for (size_t I = 0; I < std::size(Variables); ++I) {
      if (const char *Value = std::getenv(Variables[I]))
        Saved[I] = Value;
      unsetenv(Variables[I]);
    }
    for (const char *Setting : Settings) {
      const char *Equals = std::strchr(Setting, '=');
      setenv(std::string(Setting, Equals).c_str(), Equals + 1, 1);
    }
  }
  ~Environment() {
    for (size_t I = 0; I < std::size(Variables); ++I)
      if (Saved[I])
        setenv(Variables[I], Saved[I]->c_str(), 1);
      else
        unsetenv(Variables[I]);
  }
};

TEST(TerminalTraitsTest, ReadsTheStandardVariablesAndTheLocalesCharacterSet) {
  struct Case {
    std::initializer_list<const char *> Settings;
    bool DirectColour, Utf8, LinuxConsole, Multiplexer;
  };
  const Case Cases[] = {
      {{}, false, false, false, false}, // the C locale: ASCII
      {{"TERM=xterm-kitty", "COLORTERM=truecolor", "LANG=C.UTF-8"}, true, true, false, false},
      {{"COLORTERM=24bit", "LC_ALL=C.UTF-8"}, true, true, false, false},
      {{"COLORTERM=yes", "LC_ALL=C"}, false, false, false, false},
      {{"LC_CTYPE=C.UTF-8", "LANG=C"}, false, true, false, false},
      {{"LC_ALL=C", "LC_CTYPE=C.UTF-8"}, false, false, false, false},
      {{"LANG=xx_XX.UTF-8"}, false, false, false, false}, // not installed: the C locale
      {{"TERM=linux", "LANG=C.UTF-8"}, false, true, true, false},
      {{"TERM=screen-256color"}, false, false, false, true},
      {{"TERM=tmux-256color"}, false, false, false, true},
      {{"TERM=xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"}, false, false, false, true},
      // GNU screen shows no RGB colours; tmux, whatever its TERM, converts them.
      {{"TERM=screen", "COLORTERM=truecolor"}, false, false, false, true},
      {{"TERM=xterm-256color", "STY=1234.pts-0.host", "COLORTERM=truecolor"},
       false,
       false,
       false,
       true},
      {{"TERM=screen", "TMUX=/tmp/tmux-0/default,1,0", "COLORTERM=truecolor"},
       true,
       false,
       false,
       true},
  };
  for (const Case &C : Cases) {
    std::string Name;
    for (const char *Setting : C.Settings)
      Name += std::string(Setting) + " ";
    const Environment Set(C.Settings);
    const TerminalTraits Traits = ReadTerminalTraits();
    EXPECT_EQ(Traits.DirectColour, C.DirectColour) << Name;
    EXPECT_EQ(Traits.Utf8, C.Utf8) << Name;
    EXPECT_EQ(Traits.LinuxConsole, C.LinuxConsole) << Name;
    EXPECT_EQ(Traits.Multiplexer, C.Multiplexer) << Name;
  }
}

// Multiplexers of eight colours, which show a bright one as bold: as terminfo describes their
// type, and tmux inside GNU screen whatever tmux's own type. A terminal itself shows bright
// colours bright, whatever its description says (xterm's has eight).
TEST(TerminalTraitsTest, TellsEightColourTerminals) {
  struct Case {
    std::initializer_list<const char *> Settings;
    bool EightColours;
  };
  const Case Cases[] = {
      {{"TERM=screen"}, true},
      {{"TERM=screen-256color"}, false},
      {{"TERM=xterm", "STY=1234.pts-0.host"}, true},
      {{"TERM=xterm"}, false},
      {{"TERM=xterm-256color"}, false},
      {{"TERM=linux"}, false},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, false},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0", "STY=1234.pts-0.host"}, true},
  };
  for (const Case &C : Cases) {
    const Environment Set(C.Settings);
    EXPECT_EQ(ReadTerminalTraits().EightColours, C.EightColours) << *C.Settings.begin();
  }
}

// terminfo's descriptions: which types move the cursor the ANSI way, and which erase with the
// background colour.
TEST(TerminalTraitsTest, TakesCursorAddressingAndBackgroundEraseFromTerminfo) {
  struct Case {
    const char *Term;
    bool CursorAddressing, BackgroundErase;
  };
  const Case Cases[] = {
      {"xterm-256color", true, true},
      {"linux", true, true},
      {"screen", true, false},
      {"tmux-256color", true, false},
      {"dumb", false, false},
      {"emacs", false, false},
      {"unknown", false, false},
      {"vt52", false, false},            // ESC Y row column
      {"", false, false},                // unset
      {"no-such-terminal", true, false}, // not described here: taken to be ANSI
  };
  for (const Case &C : Cases) {
    const Environment Set({});
    if (*C.Term)
      setenv("TERM", C.Term, 1);
    const TerminalTraits Traits = ReadTerminalTraits();
    EXPECT_EQ(Traits.CursorAddressing, C.CursorAddressing) << C.Term;
    EXPECT_EQ(Traits.BackgroundErase, C.BackgroundErase) << C.Term;
  }
}

} // namespace
