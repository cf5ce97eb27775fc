#include "platform/window/window_display.h"

#include "platform/console/console.h"
#include "platform/console/posix/controlling_terminal.h"
#include "platform/console/posix/messages.h"
#include "platform/console/runtime.h"
#include "platform/window/display_servers.h"
#include "platform/window/sdl_window.h"
#include "platform/window/window_lost.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/auxv.h>
#include <unistd.h>

namespace {

// How long a display server has to answer before the program passes it over.
constexpr int AnswerBoundMs = 1000;
constexpr char ModuleName[] = "cube-window.so";

WindowModuleEntry Entry;      // the window module's, once loaded
const DisplayAdapter *Module; // its display, once a server has answered
int ServerWatch = -1;         // a connection of the program's own to the window's server
int StopWatching[2] = {-1, -1};
pthread_t Watcher;
bool Watching;

// The directory the program runs from, with a slash: as the kernel tells it, or without /proc
// from the path it was started by (the program never changes its directory), or else none.
std::string ProgramDirectory() {
  char Path[PATH_MAX];
  ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
  const char *Started = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
  if (Length <= 0 && Started && std::strchr(Started, '/') && realpath(Started, Path))
    Length = static_cast<ssize_t>(std::strlen(Path));
  if (Length <= 0)
    return "";
  const std::string Program(Path, static_cast<size_t>(Length));
  return Program.substr(0, Program.rfind('/') + 1);
}

// The module installed with the program (in its library directory, found from the program's
// own), or else the one beside it in the build tree, or else the one where the program is
// installed to go. Never the current directory, which is anybody's.
WindowModuleEntry LoadModule() {
  const std::string Directory = ProgramDirectory();
  const std::string Paths[] = {
      Directory.empty() ? "" : Directory + CUBE_WINDOW_MODULE_DIR "/" + ModuleName,
      Directory.empty() ? "" : Directory + ModuleName,
      CUBE_WINDOW_MODULE_INSTALLED "/" + std::string(ModuleName)};
  for (const std::string &Path : Paths) {
    if (Path.empty())
      continue;
    if (access(Path.c_str(), R_OK) != 0)
      continue;
    void *Loaded = dlopen(Path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!Loaded)
      return nullptr;
    return reinterpret_cast<WindowModuleEntry>(dlsym(Loaded, "CubeWindowDisplay"));
  }
  return nullptr;
}

// Waits for the server to hang up the program's own connection, or for the window to close.
void *Watch(void *) {
  pollfd Fds[] = {{ServerWatch, POLLRDHUP, 0}, {StopWatching[0], POLLIN, 0}};
  while (poll(Fds, 2, -1) < 0 && errno == EINTR) {
  }
  if (!Fds[1].revents && Fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR))
    WindowServerLost();
  return nullptr;
}

// The libraries may never notice a server that goes while they open the window (they wait for
// its answer for ever), so a thread of the program's own watches it for as long as the window
// is open. The thread takes no signals: they are the program's.
void StartWatching(int Fd) {
  ServerWatch = Fd;
  if (Fd < 0 || pipe2(StopWatching, O_CLOEXEC) != 0)
    return;
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, PTHREAD_STACK_MIN + 16384);
  sigset_t All, Before;
  sigfillset(&All);
  pthread_sigmask(SIG_SETMASK, &All, &Before);
  Watching = pthread_create(&Watcher, &Attributes, Watch, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &Before, nullptr);
  pthread_attr_destroy(&Attributes);
}

void StopWatchingServer() {
  if (Watching) {
    const char Byte = 0;
    [[maybe_unused]] const ssize_t Written = write(StopWatching[1], &Byte, 1);
    pthread_join(Watcher, nullptr);
  }
  Watching = false;
  for (int *Fd : {&StopWatching[0], &StopWatching[1], &ServerWatch})
    if (*Fd >= 0)
      close(*Fd);
  StopWatching[0] = StopWatching[1] = ServerWatch = -1;
}

// X11 first, as before Wayland came; a compositor's own socket goes to SDL unchecked.
bool Open() {
  const DisplayServers Found = FindDisplayServers(AnswerBoundMs);
  const char *Drivers = Found.X11                              ? "x11"
                        : Found.Wayland || Found.WaylandSocket ? "wayland"
                                                               : nullptr;
  if (Drivers && !Entry) {
    // From here on the libraries' own text would land on the user's terminal.
    QuietStandardError();
    Entry = LoadModule();
  }
  Module = Drivers && Entry ? Entry(Drivers) : nullptr;
  if (!Drivers || !Module) {
    if (Found.Watch >= 0)
      close(Found.Watch);
    return false;
  }
  StartWatching(Found.Watch);
  if (Module->Open())
    return true;
  StopWatchingServer();
  return false;
}

void Present() {
  Module->Present();
}

DisplayEvent Wait(int TimeoutMs) {
  return Module->Wait(TimeoutMs);
}

bool KeyWaiting() {
  return Module->KeyWaiting();
}

void Close() {
  StopWatchingServer();
  if (Module)
    Module->Close();
}

// Also from a signal handler while the window opens.
void Restore() {
  if (const DisplayAdapter *Opened = Module)
    Opened->Restore();
}

void Resume() {
  Module->Resume();
}

} // namespace

void WindowServerLost() {
  static std::atomic_flag Ending;
  if (Ending.test_and_set())
    for (;;)
      pause();
  DisableRawMode();
  ConsoleWrite("Display lost\n");
  Halt(1);
}

const DisplayAdapter WindowDisplay = {
    .Name = "window",
    .Width = 640,
    .Height = 480,
    .Open = Open,
    .Present = Present,
    .Wait = Wait,
    .KeyWaiting = KeyWaiting,
    .Close = Close,
    .Restore = Restore,
    .Resume = Resume,
};
