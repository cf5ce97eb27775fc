#!/bin/sh
# run_cube TTY USER NAME: runs cube as USER with the virtual terminal TTY as its controlling
# terminal (start it with setsid). Writes /tmp/NAME.pid as cube starts, /tmp/NAME.status as it
# ends and /tmp/NAME.key, what it left in the terminal's input, a second later.
exec <>"/dev/$1" >&0 2>&0
chown "$2" "/dev/$1"
su -s /bin/sh "$2" -c "echo \$\$ >/tmp/$3.pid.new; mv /tmp/$3.pid.new /tmp/$3.pid; exec env -i TERM=linux /cube/cube"
echo $? >"/tmp/$3.status.new"
mv "/tmp/$3.status.new" "/tmp/$3.status"
stty -icanon min 0 time 10
dd bs=64 count=1 2>/dev/null >"/tmp/$3.key.new"
stty icanon
mv "/tmp/$3.key.new" "/tmp/$3.key"
