// An X server with an authentication scheme of its own, as a client meets it: on a display
// number of its own, it asks a client that comes without authorisation to authenticate and
// closes the connection; any other client it passes through to a real server on this machine.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class XProxy {
public:
  // Takes a free display number and serves it on a thread until the proxy goes. Server names
  // the real server, ":N".
  explicit XProxy(const std::string &Server);
  ~XProxy();
  XProxy(const XProxy &) = delete;
  XProxy &operator=(const XProxy &) = delete;

  // The proxy's display, e.g. ":3000"; empty when it could not start.
  const std::string &Name() const { return Display; }

  // How many clients it has asked to authenticate so far.
  int AskedToAuthenticate() const { return Asked; }

private:
  void Serve();

  std::string Display, Lock, ServerPath;
  int Listener = -1, Stop[2] = {-1, -1};
  std::atomic<int> Asked = 0;
  std::thread Server;
};
