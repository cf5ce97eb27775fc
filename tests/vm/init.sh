#!/bin/sh
# The guest's first process: the display's modules, the devices for the video group as udev
# would make them, and a shell on the serial line for the test to drive.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /lib/modules/order); do insmod "/lib/modules/$module"; done
for i in $(seq 500); do [ -e /dev/dri/card0 ] && [ -e /dev/fb0 ] && break; sleep 0.02; done
chgrp video /dev/dri/card0 /dev/fb0
chmod 660 /dev/dri/card0 /dev/fb0
echo "@@READY $(cut -d' ' -f1 /proc/uptime)"
# The serial line as the shell's controlling terminal, so that the consoles stay free to be
# the controlling terminals of the programs started on them.
exec setsid sh -c 'exec sh <>/dev/ttyS0 >&0 2>&0'
