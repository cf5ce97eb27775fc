// The console on Windows: the console's control events as Ctrl-Break, standard error as the
// text screen. A console that started the program delivers Ctrl+C and Ctrl+Break to it as
// control events; in the program's window Ctrl+C is an ordinary key.
#include "platform/console/console.h"

#include "platform/console/system_console.h"

#include <cstring>
#include <windows.h>

namespace {

bool HandlerInstalled;
HANDLE Keyboard = INVALID_HANDLE_VALUE; // the console's input, whatever standard input is

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI OnControlEvent(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT)
    return FALSE; // closing the console, logging off, shutting down: the system's way
  RecordBreak();
  return TRUE;
}

// Shift, Ctrl, Alt, the Windows keys and the lock keys on their own are no keystroke.
bool Modifier(WORD Key) {
  switch (Key) {
  case VK_SHIFT:
  case VK_CONTROL:
  case VK_MENU:
  case VK_LWIN:
  case VK_RWIN:
  case VK_CAPITAL:
  case VK_NUMLOCK:
  case VK_SCROLL:
    return true;
  default:
    return false;
  }
}

} // namespace

void StartConsole() {
  Keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HandlerInstalled = SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void StopConsole() {
  if (HandlerInstalled)
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
  HandlerInstalled = false;
  if (Keyboard != INVALID_HANDLE_VALUE)
    CloseHandle(Keyboard);
  Keyboard = INVALID_HANDLE_VALUE;
}

void ConsoleWrite(const char *Text) {
  const HANDLE Error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD Written;
  if (Error && Error != INVALID_HANDLE_VALUE)
    WriteFile(Error, Text, static_cast<DWORD>(strlen(Text)), &Written, nullptr);
}

bool TextKeyWaiting() {
  INPUT_RECORD Events[64];
  DWORD Count = 0;
  if (Keyboard == INVALID_HANDLE_VALUE || !PeekConsoleInputW(Keyboard, Events, 64, &Count))
    return false;
  for (DWORD I = 0; I < Count; ++I)
    if (Events[I].EventType == KEY_EVENT && Events[I].Event.KeyEvent.bKeyDown &&
        !Modifier(Events[I].Event.KeyEvent.wVirtualKeyCode))
      return true;
  return false;
}

void EmptyKeyboard() {
  if (Keyboard != INVALID_HANDLE_VALUE)
    FlushConsoleInputBuffer(Keyboard);
}
