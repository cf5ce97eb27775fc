#!/bin/sh
# The guest's first process: the display's modules, the devices for the video and tty groups
# as Debian's udev would make them, and a shell on the serial line for the test to drive.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t debugfs debug /sys/kernel/debug
# With their options from the kernel's command line (module.option=value), as modprobe does.
for module in $(cat /lib/modules/order); do
  name=$(basename "$module" .ko | tr - _)
  insmod "/lib/modules/$module" $(tr ' ' '\n' </proc/cmdline | sed -n "s/^$name\.//p") ||
    echo "@@NO MODULE $module"
done
for i in $(seq 500); do [ -e /dev/dri/card0 ] && [ -e /dev/fb0 ] && break; sleep 0.02; done
[ -e /dev/dri/card0 ] && [ -e /dev/fb0 ] || echo "@@NO DISPLAY: no /dev/dri/card0 or /dev/fb0"
chgrp video /dev/dri/card* /dev/fb*
chmod 660 /dev/dri/card* /dev/fb*
chgrp tty /dev/vcs*
chmod 660 /dev/vcs*
echo "@@READY $(cut -d' ' -f1 /proc/uptime)"
# The serial line as the shell's controlling terminal, so that the consoles stay free to be
# the controlling terminals of the programs started on them; wide, so that the shell's line
# editor wraps no command it echoes.
exec setsid sh -c 'exec <>/dev/ttyS0 >&0 2>&0; stty cols 4000; exec sh -i'
