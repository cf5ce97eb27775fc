#!/bin/sh
# run_cube TTY USER NAME: runs cube as USER in a job of its own, as a shell with job control
# does, with the virtual terminal TTY as its controlling terminal (start it with setsid).
# Writes /tmp/NAME.pid as cube starts and /tmp/NAME.status as it ends; /tmp/NAME.stopped while
# it is stopped, then brings it back to the foreground (fg) once /tmp/NAME.fg exists; and
# /tmp/NAME.key, what it left in the terminal's input, a second after its end. While it is
# stopped, /tmp/NAME.also holding another name runs cube again in the same shell, as a user
# types it at the prompt, with that name's files.
# The shell's own reports of the job go nowhere, so that the console's text is cube's alone.
exec 3<>"/dev/$1" <&3 >/dev/null 2>&1
chown "$2" "/dev/$1"
set -m
user=$2

# run NAME: cube in the foreground; its exit status.
run() {
  su -s /bin/sh "$user" -c "echo \$\$ >/tmp/$1.pid.new; mv /tmp/$1.pid.new /tmp/$1.pid; exec env -i TERM=linux /cube/cube" >&3 2>&3
}

# ended NAME STATUS: the run's status, then what it left in the terminal's input.
ended() {
  echo "$2" >"/tmp/$1.status.new"
  mv "/tmp/$1.status.new" "/tmp/$1.status"
  stty -icanon min 0 time 10
  dd bs=64 count=1 2>/dev/null >"/tmp/$1.key.new"
  stty icanon
  mv "/tmp/$1.key.new" "/tmp/$1.key"
}

run "$3"
status=$?
while kill -0 "$(cat "/tmp/$3.pid")" 2>/dev/null; do
  touch "/tmp/$3.stopped"
  until [ -e "/tmp/$3.fg" ]; do
    if [ -e "/tmp/$3.also" ]; then
      also=$(cat "/tmp/$3.also")
      rm "/tmp/$3.also"
      run "$also"
      ended "$also" $?
    fi
    sleep 0.05
  done
  rm "/tmp/$3.fg" "/tmp/$3.stopped"
  fg >/dev/null
  status=$?
done
ended "$3" "$status"
