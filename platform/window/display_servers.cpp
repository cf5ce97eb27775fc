#include "platform/window/display_servers.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Moment = int64_t; // milliseconds on the monotonic clock

Moment Now() {
  timespec Time;
  clock_gettime(CLOCK_MONOTONIC, &Time);
  return Time.tv_sec * 1000LL + Time.tv_nsec / 1000000;
}

// Waits until Fd has Events or Deadline has come; false on the deadline or a failure.
bool WaitFor(int Fd, short Events, Moment Deadline) {
  for (;;) {
    const Moment Left = Deadline - Now();
    if (Left <= 0)
      return false;
    pollfd Watch{Fd, Events, 0};
    const int Ready = poll(&Watch, 1, static_cast<int>(Left));
    if (Ready > 0)
      return true;
    if (Ready < 0 && errno != EINTR)
      return false;
  }
}

// A stream connection to Address made by Deadline, or -1.
int ConnectBy(const sockaddr *Address, socklen_t Length, Moment Deadline) {
  const int Fd = socket(Address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Fd < 0)
    return -1;
  int Error = 0;
  socklen_t Size = sizeof Error;
  if (connect(Fd, Address, Length) == 0 ||
      (errno == EINPROGRESS && WaitFor(Fd, POLLOUT, Deadline) &&
       getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size) == 0 && Error == 0))
    return Fd;
  close(Fd);
  return -1;
}

// Path names a local socket; Abstract puts it in Linux's abstract namespace.
int ConnectLocal(std::string_view Path, bool Abstract, Moment Deadline) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const size_t Offset = Abstract ? 1 : 0;
  if (Path.size() + Offset >= sizeof Address.sun_path)
    return -1;
  memcpy(Address.sun_path + Offset, Path.data(), Path.size());
  const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Offset +
                                             Path.size() + (Abstract ? 0 : 1));
  return ConnectBy(reinterpret_cast<const sockaddr *>(&Address), Length, Deadline);
}

int ConnectTcp(const std::string &Host, int Port, Moment Deadline) {
  addrinfo Hints{};
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo *Found = nullptr;
  if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found) != 0)
    return -1;
  int Fd = -1;
  for (const addrinfo *At = Found; At && Fd < 0; At = At->ai_next)
    Fd = ConnectBy(At->ai_addr, At->ai_addrlen, Deadline);
  freeaddrinfo(Found);
  return Fd;
}

// The X server DISPLAY names, [tcp/]HOST:NUMBER[.SCREEN]: on this machine its socket in the
// abstract namespace or in /tmp/.X11-unix, as Xlib looks for it, else TCP port 6000 + NUMBER.
int ConnectX11(Moment Deadline) {
  const char *Name = getenv("DISPLAY");
  const std::string_view Display = Name ? Name : "";
  const size_t Colon = Display.rfind(':');
  if (Colon == std::string_view::npos)
    return -1;
  std::string_view Host = Display.substr(0, Colon);
  if (Host.starts_with("tcp/"))
    Host.remove_prefix(4);
  const std::string_view After = Display.substr(Colon + 1);
  const std::string_view Number = After.substr(0, After.find('.'));
  if (Number.empty() || Number.size() > 5 ||
      Number.find_first_not_of("0123456789") != std::string_view::npos)
    return -1;
  if (!Host.empty() && Host != "unix")
    return ConnectTcp(std::string(Host), 6000 + std::stoi(std::string(Number)), Deadline);
  const std::string Path = "/tmp/.X11-unix/X" + std::string(Number);
  const int Fd = ConnectLocal(Path, true, Deadline);
  return Fd >= 0 ? Fd : ConnectLocal(Path, false, Deadline);
}

// Opens the connection as a client does, without authorisation, and waits for the first byte
// of the reply: the server is there whether it accepts the client or refuses it. An accepted
// connection is kept for watching the server.
int X11Answers(Moment Deadline) {
  const int Fd = ConnectX11(Deadline);
  if (Fd < 0)
    return -2;
  // Byte order 'l' (least significant first), protocol 11.0, no authorisation.
  constexpr unsigned char Setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  unsigned char Status = 0;
  if (write(Fd, Setup, sizeof Setup) == sizeof Setup && WaitFor(Fd, POLLIN, Deadline) &&
      read(Fd, &Status, 1) == 1) {
    if (Status == 1) // accepted
      return Fd;
    close(Fd);
    return -1;
  }
  close(Fd);
  return -2;
}

int ConnectWayland(Moment Deadline) {
  const char *Name = getenv("WAYLAND_DISPLAY");
  const char *Runtime = getenv("XDG_RUNTIME_DIR");
  if (!Name || !*Name)
    return -1;
  if (Name[0] == '/')
    return ConnectLocal(Name, false, Deadline);
  if (!Runtime || Runtime[0] != '/')
    return -1;
  return ConnectLocal(std::string(Runtime) + "/" + Name, false, Deadline);
}

uint32_t Word(const unsigned char *At) {
  uint32_t Value;
  memcpy(&Value, At, sizeof Value);
  return Value;
}

// Asks the compositor for its globals and a round trip (get_registry and sync on the display
// object), in the wire format of the protocol, and reads the answers until the round trip is
// done: whether a seat is among the globals. The connection is kept for watching.
int WaylandSeatOffered(Moment Deadline) {
  const int Fd = ConnectWayland(Deadline);
  if (Fd < 0)
    return -1;
  constexpr uint32_t Display = 1, Registry = 2, Callback = 3;
  const uint32_t Request[6] = {Display, 12u << 16 | 1, Registry, Display, 12u << 16 | 0, Callback};
  bool Seat = false, Done = false, Broken = write(Fd, Request, sizeof Request) != sizeof Request;
  unsigned char Buffer[4096];
  size_t Held = 0;
  while (!Done && !Broken && WaitFor(Fd, POLLIN, Deadline)) {
    const ssize_t Got = read(Fd, Buffer + Held, sizeof Buffer - Held);
    if (Got <= 0) {
      Broken = Got == 0 || (errno != EINTR && errno != EAGAIN);
      continue;
    }
    Held += static_cast<size_t>(Got);
    size_t At = 0;
    while (!Broken && Held - At >= 8) {
      const uint32_t Object = Word(Buffer + At), Size = Word(Buffer + At + 4) >> 16,
                     Opcode = Word(Buffer + At + 4) & 0xffff;
      Broken =
          Size < 8 || Size % 4 != 0 || Size > sizeof Buffer || (Object == Display && Opcode == 0);
      if (Broken || Held - At < Size)
        break;
      // wl_registry.global: name, interface as a length with its terminating zero, version.
      if (Object == Registry && Opcode == 0 && Size >= 16) {
        const uint32_t Length = Word(Buffer + At + 12);
        Seat = Seat || (Length > 0 && Length <= Size - 16 &&
                        std::string_view(reinterpret_cast<const char *>(Buffer + At + 16),
                                         Length - 1) == "wl_seat");
      }
      Done = Done || (Object == Callback && Opcode == 0);
      At += Size;
    }
    memmove(Buffer, Buffer + At, Held - At);
    Held -= At;
  }
  if (Done && Seat)
    return Fd;
  close(Fd);
  return -1;
}

} // namespace

DisplayServers FindDisplayServers(int BoundMs) {
  DisplayServers Found{};
  const int X11 = X11Answers(Now() + BoundMs);
  Found.X11 = X11 != -2;
  Found.Watch = X11 >= 0 ? X11 : -1;
  if (Found.X11)
    return Found;
  Found.WaylandSocket = getenv("WAYLAND_SOCKET") != nullptr;
  if (!Found.WaylandSocket) {
    Found.Watch = WaylandSeatOffered(Now() + BoundMs);
    Found.Wayland = Found.Watch >= 0;
  }
  return Found;
}
