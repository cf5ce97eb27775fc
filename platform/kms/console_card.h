// Which DRM device shows a virtual terminal: the card behind the framebuffer that the
// framebuffer console draws the terminal on, matched to it by the device they both belong to.
#pragma once

// The number N of /dev/dri/cardN showing virtual terminal Terminal (1 to 63): the card of the
// framebuffer the console maps the terminal to, where a framebuffer device can be opened to ask;
// else the card of the device the firmware booted on (PCI's boot_vga), which is where the
// console goes by default. -1 when neither can be told.
int ConsoleCard(unsigned Terminal);
