#include "platform/terminal/terminal_traits.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <string_view>
#include <unistd.h>
// terminfo's header defines lower-case macros of its capabilities' names: included last.
#include <curses.h>
#include <term.h>

namespace {

std::string_view Variable(const char *Name) {
  const char *Value = std::getenv(Name);
  return Value ? Value : "";
}

// The character set of the locale the environment names for LC_CTYPE, as setlocale(LC_CTYPE,
// "") would make it, without changing the program's own locale. A locale that is not installed
// is the C locale, whose set is ASCII.
bool Utf8Locale() {
  const locale_t Locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (Locale == static_cast<locale_t>(nullptr))
    return false;
  const char *Codeset = nl_langinfo_l(CODESET, Locale);
  const bool Utf8 =
      Codeset && (strcasecmp(Codeset, "UTF-8") == 0 || strcasecmp(Codeset, "UTF8") == 0);
  freelocale(Locale);
  return Utf8;
}

struct Description {
  bool CursorAddressing, BackgroundErase, EightColours;
};

// What terminfo says about the terminal type Term. It does not describe the generic types, which
// name no terminal (dumb, unknown), nor what older Emacs shells set (emacs).
Description Describe(const std::string_view Term) {
  if (Term.empty() || Term == "dumb" || Term == "unknown" || Term == "emacs")
    return {false, false, false};
  int Error = 0;
  const std::string Name(Term);
  if (setupterm(Name.c_str(), STDERR_FILENO, &Error) != OK)
    return {true, false, false}; // not described here
  char Move[] = "cup", Erase[] = "bce", Colours[] = "colors";
  const char *const Cup = tigetstr(Move);
  const bool Ansi = Cup != nullptr && Cup != reinterpret_cast<char *>(-1) &&
                    (std::strncmp(Cup, "\x1b[", 2) == 0 || Cup[0] == '\x9b');
  const Description Found{Ansi, tigetflag(Erase) > 0, tigetnum(Colours) < 16};
  del_curterm(cur_term);
  return Found;
}

} // namespace

TerminalTraits ReadTerminalTraits() {
  const std::string_view Term = Variable("TERM"), ColourTerm = Variable("COLORTERM");
  TerminalTraits Traits;
  const bool InTmux = !Variable("TMUX").empty();
  // GNU screen shows RGB colours as faint text in the default colours; tmux converts them.
  const bool InScreen = !InTmux && (!Variable("STY").empty() || Term.starts_with("screen"));
  Traits.DirectColour = (ColourTerm == "truecolor" || ColourTerm == "24bit") && !InScreen;
  Traits.Utf8 = Utf8Locale();
  Traits.LinuxConsole = Term == "linux";
  Traits.Multiplexer = InScreen || Term.starts_with("screen") || Term.starts_with("tmux") || InTmux;
  const Description Found = Describe(Term);
  Traits.CursorAddressing = Found.CursorAddressing;
  Traits.BackgroundErase = Found.BackgroundErase;
  // A multiplexer translates colours by the description of its own type, and where that has
  // eight it shows a bright one as bold; so does tmux inside GNU screen (whose STY it inherits),
  // whatever its own type. Terminals themselves show bright colours bright, whatever terminfo
  // says of them (xterm's description has eight).
  Traits.EightColours =
      Traits.Multiplexer && (Found.EightColours || (InTmux && !Variable("STY").empty()));
  return Traits;
}
