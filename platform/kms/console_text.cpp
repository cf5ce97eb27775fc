/*
 * Keeps one snapshot of a console's cells in memory and writes it back at most once. Saving leaves
 * the device open and the buffer filled, so restoring, even inside a signal handler, needs only
 * lseek, pwrite and close. Saved is raised last, once Text and Length are complete.
 */
#include "platform/kms/console_text.h"

#include "platform/kms/virtual_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// /dev/vcsaN holds the console's rows, columns and the cursor's column and row, a byte each
// (so the sizes only below 256), then a character and its colours for each cell: its size
// tells the console's.
int Device = -1;
std::vector<unsigned char> Text;
size_t Length;
volatile sig_atomic_t Saved;

off_t SizeNow() {
  return lseek(Device, 0, SEEK_END);
}

bool ReadAll(unsigned char *Into, size_t Size) {
  size_t Done = 0;
  while (Done < Size) {
    const ssize_t Got = pread(Device, Into + Done, Size - Done, static_cast<off_t>(Done));
    if (Got < 0 && errno == EINTR)
      continue;
    // Zero means the device ended before Size bytes, so the snapshot would be incomplete.
    if (Got <= 0)
      return false;
    Done += static_cast<size_t>(Got);
  }
  return true;
}

void Forget() {
  // Cleared before the close, so a signal arriving between them finds nothing to restore.
  Saved = 0;
  if (Device >= 0)
    close(Device);
  Device = -1;
}

} // namespace

bool SaveConsoleText() {
  Forget();
  const unsigned Terminal = VirtualTerminalNumber();
  if (Terminal == 0)
    return false;
  char Path[32];
  std::snprintf(Path, sizeof Path, "/dev/vcsa%u", Terminal);
  Device = open(Path, O_RDWR | O_CLOEXEC);
  const off_t Size = Device >= 0 ? SizeNow() : -1;
  if (Size <= 0) {
    Forget();
    return false;
  }
  Length = static_cast<size_t>(Size);
  Text.resize(Length);
  if (!ReadAll(Text.data(), Length)) {
    Forget();
    return false;
  }
  Saved = 1;
  return true;
}

void RestoreConsoleText() {
  if (!Saved)
    return;
  const int SavedErrno = errno;
  // 25 rows of 80 columns give 4 + 25 * 80 * 2 = 4004 bytes; with another size the old cells would
  // land in the wrong places.
  if (SizeNow() == static_cast<off_t>(Length)) {
    size_t Done = 0;
    while (Done < Length) {
      const ssize_t Put =
          pwrite(Device, Text.data() + Done, Length - Done, static_cast<off_t>(Done));
      if (Put < 0 && errno == EINTR)
        continue;
      if (Put <= 0)
        break;
      Done += static_cast<size_t>(Put);
    }
  }
  Forget();
  errno = SavedErrno;
}
