// Loaded into cube with LD_PRELOAD: every poll fails as it does when the system is short of
// memory. The first call leaves the file FAILING_POLL_MARK names, so that the test knows the
// shim was in effect.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

extern "C" int poll(pollfd *, nfds_t, int) {
  static bool Marked;
  if (!Marked) {
    Marked = true;
    if (const char *Mark = getenv("FAILING_POLL_MARK"))
      close(open(Mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  errno = ENOMEM;
  return -1;
}
