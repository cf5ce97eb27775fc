#include "platform/kms/console_card.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fb.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int MaxDevices = 8;

// The device a class device in sysfs belongs to, as a canonical path; empty when none.
std::string DeviceOf(const std::string &ClassDevice) {
  char Resolved[PATH_MAX];
  return realpath((ClassDevice + "/device").c_str(), Resolved) ? Resolved : "";
}

// The framebuffer the console draws Terminal on, asked through any framebuffer device the
// program may open; -1 when none answers.
int ConsoleFramebuffer(unsigned Terminal) {
  for (int Device = 0; Device < MaxDevices; ++Device) {
    char Path[32];
    std::snprintf(Path, sizeof Path, "/dev/fb%d", Device);
    const int Fd = open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
      continue;
    fb_con2fbmap Map{};
    Map.console = Terminal;
    const bool Answered = ioctl(Fd, FBIOGET_CON2FBMAP, &Map) == 0;
    close(Fd);
    if (Answered && Map.framebuffer < static_cast<unsigned>(MaxDevices))
      return static_cast<int>(Map.framebuffer);
  }
  return -1;
}

// The card belonging to Device, or, with Device empty, the first whose device the firmware
// booted on; -1 when none.
int CardOf(const std::string &Device) {
  for (int Card = 0; Card < MaxDevices; ++Card) {
    const std::string Class = "/sys/class/drm/card" + std::to_string(Card);
    const std::string Own = DeviceOf(Class);
    if (Own.empty())
      continue;
    if (!Device.empty() && Own == Device)
      return Card;
    if (Device.empty()) {
      char Flag = 0;
      if (FILE *BootVga = std::fopen((Class + "/device/boot_vga").c_str(), "re")) {
        Flag = static_cast<char>(std::fgetc(BootVga));
        std::fclose(BootVga);
      }
      if (Flag == '1')
        return Card;
    }
  }
  return -1;
}

} // namespace

int ConsoleCard(unsigned Terminal) {
  const int Framebuffer = ConsoleFramebuffer(Terminal);
  if (Framebuffer >= 0) {
    const std::string Device = DeviceOf("/sys/class/graphics/fb" + std::to_string(Framebuffer));
    if (!Device.empty())
      if (const int Card = CardOf(Device); Card >= 0)
        return Card;
  }
  return CardOf("");
}
