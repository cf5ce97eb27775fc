// The program's messages where a terminal may have to be given back first: standard error as
// the program found it, kept apart from the libraries' own.
#pragma once

// Says on standard error, in one line, that the terminal could not be given back as it was and
// what to type; whether it had to. Async-signal-safe.
bool SayTerminalNotGivenBack();

// Points standard error at /dev/null, so that libraries write nothing on the user's screen;
// the console's own text still goes where standard error went.
void QuietStandardError();
