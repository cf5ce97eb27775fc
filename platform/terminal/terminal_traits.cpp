#include "platform/terminal/terminal_traits.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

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

} // namespace

TerminalTraits ReadTerminalTraits() {
  const std::string_view Term = Variable("TERM"), ColourTerm = Variable("COLORTERM");
  TerminalTraits Traits;
  Traits.DirectColour = ColourTerm == "truecolor" || ColourTerm == "24bit";
  Traits.Utf8 = Utf8Locale();
  Traits.LinuxConsole = Term == "linux";
  Traits.Multiplexer =
      Term.starts_with("screen") || Term.starts_with("tmux") || !Variable("TMUX").empty();
  return Traits;
}
