#include "tests/window/x_proxy.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Xlib and cube look for display N's socket first in the abstract namespace, then as a file.
sockaddr_un LocalAddress(const std::string &Path, bool Abstract, socklen_t &Length) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const size_t Offset = Abstract ? 1 : 0;
  memcpy(Address.sun_path + Offset, Path.data(), Path.size());
  Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Offset + Path.size() +
                                  (Abstract ? 0 : 1));
  return Address;
}

int ConnectToServer(const std::string &Path) {
  socklen_t Length;
  const sockaddr_un Address = LocalAddress(Path, false, Length);
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd >= 0 && connect(Fd, reinterpret_cast<const sockaddr *>(&Address), Length) == 0 &&
      fcntl(Fd, F_SETFL, O_NONBLOCK) == 0)
    return Fd;
  if (Fd >= 0)
    close(Fd);
  return -1;
}

// The connection setup's 16-bit numbers are in the byte order its first byte names.
size_t Number16(const std::string &Setup, size_t At) {
  const auto Low = static_cast<unsigned char>(Setup[Setup[0] == 'B' ? At + 1 : At]),
             High = static_cast<unsigned char>(Setup[Setup[0] == 'B' ? At : At + 1]);
  return static_cast<size_t>(Low | High << 8);
}

size_t Padded(size_t Size) {
  return (Size + 3) / 4 * 4;
}

// The answer Authenticate: status 2, five unused bytes, the length of the reason in 4-byte
// units, the reason padded to 4 bytes.
std::string AuthenticateAnswer(char ByteOrder) {
  const std::string Reason = "Authenticate with a key of this server";
  const auto Units = static_cast<char>(Padded(Reason.size()) / 4);
  std::string Answer = {
      2, 0, 0, 0, 0, 0, ByteOrder == 'B' ? '\0' : Units, ByteOrder == 'B' ? Units : '\0'};
  Answer += Reason;
  Answer.resize(8 + Padded(Reason.size()), '\0');
  return Answer;
}

// One client's connection and, once it has given its authorisation, its connection to the
// real server; what each has sent that the other has not yet taken.
struct Link {
  int Client, Server = -1;
  std::string ToServer = {}, ToClient = {};
  bool ClientGone = false, ServerGone = false, Broken = false;
};

constexpr size_t Held = 1 << 20; // read no more from a side while this much waits for the other

// Reads what Fd has into Into; false at its end or on a failure.
bool ReadInto(int Fd, std::string &Into) {
  char Buffer[65536];
  const ssize_t Got = recv(Fd, Buffer, sizeof Buffer, 0);
  if (Got > 0)
    Into.append(Buffer, static_cast<size_t>(Got));
  return Got > 0 || (Got < 0 && (errno == EAGAIN || errno == EINTR));
}

// Writes what From holds to Fd as far as it takes it; false on a failure.
bool WriteFrom(int Fd, std::string &From) {
  const ssize_t Put = send(Fd, From.data(), From.size(), MSG_NOSIGNAL);
  if (Put > 0)
    From.erase(0, static_cast<size_t>(Put));
  return Put >= 0 || errno == EAGAIN || errno == EINTR;
}

} // namespace

XProxy::XProxy(const std::string &RealServer)
    : ServerPath("/tmp/.X11-unix/X" + RealServer.substr(1)) {
  // The lock file keeps X servers off the number, as it keeps them off each other's; numbers
  // this high are above the ones servers pick and the ones the tests name as unused.
  for (int Number = 3000; Number < 4000 && Listener < 0; ++Number) {
    const std::string N = std::to_string(Number), LockPath = "/tmp/.X" + N + "-lock";
    const int LockFd = open(LockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (LockFd < 0)
      continue;
    char Pid[16];
    snprintf(Pid, sizeof Pid, "%10d\n", static_cast<int>(getpid()));
    const bool Locked = write(LockFd, Pid, 11) == 11;
    close(LockFd);
    socklen_t Length;
    const sockaddr_un Address = LocalAddress("/tmp/.X11-unix/X" + N, true, Length);
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Locked && Listener >= 0 &&
        bind(Listener, reinterpret_cast<const sockaddr *>(&Address), Length) == 0 &&
        listen(Listener, 16) == 0) {
      Display = ":" + N;
      Lock = LockPath;
      break;
    }
    if (Listener >= 0)
      close(Listener);
    Listener = -1;
    unlink(LockPath.c_str());
  }
  if (Listener < 0 || pipe2(Stop, O_CLOEXEC) != 0) {
    Display.clear();
    return;
  }
  Server = std::thread(&XProxy::Serve, this);
}

XProxy::~XProxy() {
  if (Server.joinable()) {
    [[maybe_unused]] const ssize_t Written = write(Stop[1], "", 1);
    Server.join();
  }
  for (const int Fd : {Listener, Stop[0], Stop[1]})
    if (Fd >= 0)
      close(Fd);
  if (!Lock.empty())
    unlink(Lock.c_str());
}

void XProxy::Serve() {
  std::list<Link> Links;
  std::vector<pollfd> Fds;
  for (;;) {
    Fds = {{Stop[0], POLLIN, 0}, {Listener, POLLIN, 0}};
    for (const Link &L : Links) {
      const short Reads = L.ClientGone || L.ToServer.size() >= Held ? 0 : POLLIN;
      Fds.push_back({L.Client, static_cast<short>(Reads | (L.ToClient.empty() ? 0 : POLLOUT)), 0});
      if (L.Server >= 0) {
        const short FromServer = L.ServerGone || L.ToClient.size() >= Held ? 0 : POLLIN;
        Fds.push_back(
            {L.Server, static_cast<short>(FromServer | (L.ToServer.empty() ? 0 : POLLOUT)), 0});
      }
    }
    if (poll(Fds.data(), Fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (Fds[0].revents)
      break;
    if (Fds[1].revents & POLLIN) {
      const int Client = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (Client >= 0)
        Links.push_back({Client});
    }
    size_t At = 2;
    for (Link &L : Links) {
      if (At >= Fds.size() || Fds[At].fd != L.Client)
        continue; // accepted in this round
      const short Client = Fds[At++].revents;
      const short Server = L.Server >= 0 ? Fds[At++].revents : 0;
      if (Client & (POLLIN | POLLHUP | POLLERR))
        L.ClientGone = L.ClientGone || !ReadInto(L.Client, L.ToServer);
      if (Server & (POLLIN | POLLHUP | POLLERR))
        L.ServerGone = L.ServerGone || !ReadInto(L.Server, L.ToClient);
      // The setup request: 12 bytes, then the authorisation's name and data, each padded to 4.
      if (L.Server < 0 && L.ToServer.size() >= 12 &&
          L.ToServer.size() >=
              12 + Padded(Number16(L.ToServer, 6)) + Padded(Number16(L.ToServer, 8))) {
        if (Number16(L.ToServer, 6) == 0) {
          L.ToClient = AuthenticateAnswer(L.ToServer[0]);
          L.ToServer.clear();
          L.ClientGone = true;
          ++Asked;
        } else if ((L.Server = ConnectToServer(ServerPath)) < 0)
          L.Broken = true;
      }
      if (Client & POLLOUT)
        L.Broken = L.Broken || !WriteFrom(L.Client, L.ToClient);
      if (Server & POLLOUT)
        L.Broken = L.Broken || !WriteFrom(L.Server, L.ToServer);
    }
    // A link ends when a side has gone and all it sent has reached the other side.
    for (auto L = Links.begin(); L != Links.end();) {
      const bool Ends =
          L->Broken ||
          (L->ClientGone && L->ToServer.empty() && (L->Server >= 0 || L->ToClient.empty())) ||
          (L->ServerGone && L->ToClient.empty());
      if (!Ends) {
        ++L;
        continue;
      }
      close(L->Client);
      if (L->Server >= 0)
        close(L->Server);
      L = Links.erase(L);
    }
  }
  for (const Link &L : Links) {
    close(L.Client);
    if (L.Server >= 0)
      close(L.Server);
  }
}
