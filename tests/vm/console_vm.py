#!/usr/bin/env python3
"""console_vm.py CASE GUEST SCREEN_MATCHES: cube on the Linux console of a virtual machine.

The guest (made by guest.sh) boots under QEMU's software emulation with a shell on the serial
line; QEMU's monitor (QMP) reads the screen and types on the keyboard. Cases:
  keyed: the display offers 640 x 480. Frame 1 exact; a switch to another console and back
    shows it again; a key ends the run with exit 0, the console's text as before and the key
    left unread.
  stopped: a stop gives the console back and a continue takes it again; an ending signal gives
    it back, and after SIGKILL a switch away and back does.
  refused: a break (SIGINT) gives ^C and 255; without access to the device, and with the
    display held by another cube, the ASCII picture.
  no_640: a monitor that offers 1280 x 1024 only: frame 1 at twice its size, centred.
Each case boots a machine of its own, so the cases run side by side. Conditions are awaited
with generous bounds; nothing waits a fixed time.
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

CASE = sys.argv[1]
GUEST, SCREEN_MATCHES = (os.path.abspath(path) for path in sys.argv[2:4])
sys.stdout.reconfigure(line_buffering=True)
# QEMU's sockets are named relative to this directory, QEMU's and this script's own: a socket's
# whole path has room for about a hundred bytes only, whatever the temporary directory is.
WORK = tempfile.mkdtemp(prefix="cube-vm-")
os.chdir(WORK)
BOOT_BOUND, PICTURE_BOUND, RUN_BOUND = 120, 60, 60
BEFORE_TEXT = "\\033[?25l\\033[H\\033[2Jbefore cube\\n"  # cursor hidden: it blinks


SERIAL_LOG = []  # the serial line's bytes, shown when a check fails


def fail(why):
    if SERIAL_LOG:
        tail = SERIAL_LOG[0].log[-1500:].decode(errors="replace")
        print(f"the serial line's end:\n{tail}", file=sys.stderr)
    print(f"FAIL: {why} (the captures are in {WORK})", file=sys.stderr)
    sys.exit(1)


def within(seconds, what, check, step=0.1):
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"not within {seconds} s: {what}")
        time.sleep(step)


def connect(path):
    """Connects to QEMU's socket once it listens: the file is there a moment before that."""
    def connected():
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(path)
            return client
        except (FileNotFoundError, ConnectionRefusedError):
            client.close()
            return None

    return within(30, f"QEMU's socket {path}", connected)


class Serial:
    """The guest's shell on the serial line; each command's end is marked by a line its echo
    cannot match."""

    def __init__(self, path):
        self.sock = connect(path)
        self.sock.settimeout(0.2)
        self.log = b""
        SERIAL_LOG.append(self)

    def receive(self):
        try:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("the guest's serial line closed")
            self.log += chunk
        except socket.timeout:
            pass

    def read_until(self, pattern, seconds, start=0):
        def found():
            self.receive()
            return re.search(pattern, self.log[start:])

        return within(seconds, f"{pattern!r} on the serial line", found, step=0)

    def await_shell(self, seconds):
        """Waits for the shell to answer: what is typed before it reads may be lost."""
        def answers():
            start = len(self.log)
            self.sock.sendall(b'echo "@@UP"$((6*7))\n')
            until = time.monotonic() + 1
            while time.monotonic() < until:
                self.receive()
                if b"@@UP42" in self.log[start:]:
                    return True
            return False

        within(seconds, "the guest's shell", answers, step=0)

    def run(self, command, seconds=30):
        """Runs command in the guest's shell; returns its output and exit status."""
        start = len(self.log)
        self.sock.sendall(command.encode() + b'; echo "@@END"$?\n')
        match = self.read_until(rb"@@END(\d+)\r?\n", seconds, start)
        output = self.log[start:start + match.start()].decode(errors="replace")
        output = output.rsplit('"@@END"$?', 1)[-1].split("\n", 1)[-1]  # after the last echo
        return output.replace("\r", ""), int(match.group(1))

    def check(self, command, seconds=30):
        output, status = self.run(command, seconds)
        if status != 0:
            fail(f"in the guest: {command}: status {status}: {output}")
        return output


class Monitor:
    """QEMU's machine protocol: the screen and the keyboard."""

    def __init__(self, path):
        self.file = connect(path).makefile("rwb")
        self.answer()
        self.execute("qmp_capabilities")

    def answer(self):
        while True:
            line = self.file.readline()
            if not line:
                fail("QEMU's monitor closed")
            reply = json.loads(line)
            if "return" in reply or "error" in reply or "QMP" in reply:
                return reply

    def execute(self, command, **arguments):
        self.file.write(json.dumps({"execute": command, "arguments": arguments}).encode() + b"\n")
        self.file.flush()
        reply = self.answer()
        if "error" in reply:
            fail(f"{command}: {reply['error']}")
        return reply.get("return")

    def screen(self, name):
        path = os.path.join(WORK, name + ".ppm")
        self.execute("screendump", filename=path)
        return path

    def keys(self, *names):
        self.execute("send-key", keys=[{"type": "qcode", "data": n} for n in names])


def ppm_size(path):
    with open(path, "rb") as f:
        fields = f.read(64).split()
    return int(fields[1]), int(fields[2])


def same_file(a, b):
    with open(a, "rb") as one, open(b, "rb") as other:
        return one.read() == other.read()


def shows_frame(monitor, width, height, scale, name="frame"):
    path = monitor.screen(name)
    result = subprocess.run([SCREEN_MATCHES, path, str(width), str(height), str(scale)],
                            capture_output=True, text=True)
    shows_frame.last = result.stderr.strip()
    return result.returncode == 0


def await_frame(monitor, width, height, scale, what):
    try:
        within(PICTURE_BOUND, what, lambda: shows_frame(monitor, width, height, scale))
    except SystemExit:
        print(f"last screen: {shows_frame.last}", file=sys.stderr)
        raise


def boot(append=""):
    serial, qmp = "serial.sock", "qmp.sock"
    command = ["qemu-system-x86_64", "-M", "pc", "-m", "256M", "-smp", "1", "-accel", "tcg",
               "-display", "none", "-vga", "std", "-global", "VGA.vgamem_mb=32", "-no-reboot",
               "-nodefaults", "-kernel", os.path.join(GUEST, "kernel"),
               "-initrd", os.path.join(GUEST, "initramfs.cpio"),
               "-append", f"console=ttyS0 loglevel=3 panic=-1 {append}".strip(),
               "-chardev", f"socket,id=s0,path={serial},server=on,wait=on", "-serial", "chardev:s0",
               "-qmp", f"unix:{qmp},server=on,wait=off"]
    started = time.monotonic()
    qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, cwd=WORK)
    try:
        line = Serial(serial)
        line.await_shell(BOOT_BOUND)
        if b"@@NO " in line.log:
            fail("the guest has no display")
        print(f"boot to the shell: {time.monotonic() - started:.1f} s")
        return qemu, line, Monitor(qmp)
    except BaseException:
        qemu.kill()
        raise


def start_cube(line, tty, user, name):
    line.check(f"(setsid run_cube {tty} {user} {name} </dev/null >/dev/null 2>&1 &)")
    line.check(f"for i in $(seq 500); do [ -s /tmp/{name}.pid ] && break; sleep 0.02; done; "
               f"[ -s /tmp/{name}.pid ]")


def file_in_guest(line, path, seconds):
    """Waits for the guest's file and returns what it holds."""
    line.check(f"for i in $(seq {seconds * 10}); do [ -e {path} ] && break; sleep 0.1; done; "
               f"[ -e {path} ]", seconds + 30)
    return line.check(f"cat {path}")


def shows_ascii_picture(line, tty):
    lines = line.check(f"tr -cd '/\\\\|-' </dev/vcs{tty[3:]} | wc -c").strip()
    return int(lines) >= 40


def console_text(line, monitor):
    """Writes the consoles' text; returns the screen it shows and the size of its mode."""
    line.check(f"printf '{BEFORE_TEXT}' >/dev/tty1")
    line.check("printf '\\033[?25l\\033[H\\033[2Jconsole 2\\n' >/dev/tty2")
    line.check("cat /dev/vcsa1 >/tmp/vcsa1.before")
    before = monitor.screen("before")
    text_mode = ppm_size(before)
    if text_mode == (640, 480):
        fail("the console itself is in 640 x 480: a picture could not be told from it")
    return before, text_mode


def keyed(line, monitor):
    before, text_mode = console_text(line, monitor)
    # A key in the first pause, after a switch away and back.
    started = time.monotonic()
    start_cube(line, "tty1", "player", "keyed")
    await_frame(monitor, 640, 480, 1, "frame 1 in 640 x 480")
    print(f"start to picture: {time.monotonic() - started:.2f} s")
    monitor.keys("ctrl", "alt", "f2")
    within(RUN_BOUND, "console 2 shown", lambda: line.check(
        "cat /sys/class/tty/tty0/active").strip() == "tty2" and
        ppm_size(monitor.screen("away")) == text_mode)
    monitor.keys("ctrl", "alt", "f1")
    await_frame(monitor, 640, 480, 1, "frame 1 again after the switch back")
    monitor.keys("q")
    status = file_in_guest(line, "/tmp/keyed.status", RUN_BOUND).strip()
    if status != "0":
        fail(f"exit status {status} after a key, expected 0")
    if not same_file(before, monitor.screen("after")):
        fail("the console's screen after the run differs from before")
    line.check("cmp /tmp/vcsa1.before /dev/vcsa1")
    key = file_in_guest(line, "/tmp/keyed.key", RUN_BOUND)
    if key != "q":
        fail(f"left in the terminal's input: {key!r}, expected 'q'")


def stopped(line, monitor):
    before, text_mode = console_text(line, monitor)
    # A stop gives the console back as it was, the shell's fg takes it again with the picture,
    # and an ending signal gives it back.
    start_cube(line, "tty1", "player", "stopped")
    await_frame(monitor, 640, 480, 1, "frame 1 in 640 x 480 before the stop")
    line.check("kill -TSTP $(cat /tmp/stopped.pid)")
    file_in_guest(line, "/tmp/stopped.stopped", RUN_BOUND)
    within(RUN_BOUND, "the console's screen as before during the stop",
           lambda: same_file(before, monitor.screen("stop")))
    line.check("touch /tmp/stopped.fg")
    await_frame(monitor, 640, 480, 1, "frame 1 again after fg")
    line.check("kill -TERM $(cat /tmp/stopped.pid)")
    status = file_in_guest(line, "/tmp/stopped.status", RUN_BOUND).strip()
    if status != "143":
        fail(f"exit status {status} after SIGTERM, expected 143")
    if not same_file(before, monitor.screen("terminated")):
        fail("the console's screen after SIGTERM differs from before")
    file_in_guest(line, "/tmp/stopped.key", RUN_BOUND)  # the console's session is over

    # Killed, cube cannot give the console back itself; the kernel does, a switch away and back
    # goes ahead, and the console draws its text again.
    start_cube(line, "tty1", "player", "killed")
    await_frame(monitor, 640, 480, 1, "frame 1 in 640 x 480 before SIGKILL")
    line.check("kill -KILL $(cat /tmp/killed.pid)")
    file_in_guest(line, "/tmp/killed.key", RUN_BOUND)
    within(RUN_BOUND, "the console's mode back after SIGKILL",
           lambda: ppm_size(monitor.screen("killed")) == text_mode)
    monitor.keys("ctrl", "alt", "f2")
    within(RUN_BOUND, "console 2 shown after SIGKILL",
           lambda: line.check("cat /sys/class/tty/tty0/active").strip() == "tty2")
    monitor.keys("ctrl", "alt", "f1")
    within(RUN_BOUND, "console 1 shown again after SIGKILL",
           lambda: line.check("cat /sys/class/tty/tty0/active").strip() == "tty1")
    line.check(f"printf '{BEFORE_TEXT}' >/dev/tty1")
    within(RUN_BOUND, "the console's text drawn after SIGKILL and a switch",
           lambda: same_file(before, monitor.screen("killed")))


def refused(line, monitor):
    _, text_mode = console_text(line, monitor)
    # Without access to the device, the ASCII picture; the display held by one cube, another
    # shows the ASCII picture; a break ends each with ^C and 255.
    start_cube(line, "tty3", "guest", "denied")
    within(RUN_BOUND, "the ASCII picture without access", lambda: shows_ascii_picture(line, "tty3"))
    start_cube(line, "tty1", "player", "broken")
    await_frame(monitor, 640, 480, 1, "frame 1 in 640 x 480 for the break")
    start_cube(line, "tty2", "player", "held")
    within(RUN_BOUND, "the ASCII picture with the display held",
           lambda: shows_ascii_picture(line, "tty2"))
    if not shows_frame(monitor, 640, 480, 1):
        fail(f"a second cube disturbed the picture: {shows_frame.last}")
    line.check("kill -INT $(cat /tmp/denied.pid) $(cat /tmp/broken.pid) $(cat /tmp/held.pid)")
    for name, tty in (("broken", 1), ("held", 2), ("denied", 3)):
        status = file_in_guest(line, f"/tmp/{name}.status", RUN_BOUND).strip()
        if status != "255":
            fail(f"exit status {status} after a break ({name}), expected 255")
        line.check(f"grep -q '\\^C' /dev/vcs{tty}")
    if ppm_size(monitor.screen("text")) != text_mode:
        fail("the console's mode is not back after the break")


def no_640(line, monitor):
    modes = line.check("cat /sys/class/drm/card0-*/modes").split()
    if modes != ["1280x1024"]:
        fail(f"the monitor offers {modes}, expected 1280x1024 only")
    started = time.monotonic()
    start_cube(line, "tty1", "player", "scaled")
    await_frame(monitor, 1280, 1024, 2, "frame 1 twice its size, centred in 1280 x 1024")
    print(f"start to picture: {time.monotonic() - started:.2f} s")
    monitor.keys("spc")
    status = file_in_guest(line, "/tmp/scaled.status", RUN_BOUND).strip()
    if status != "0":
        fail(f"exit status {status} after a key, expected 0")


def main():
    began = time.monotonic()
    append = "drm.edid_firmware=edid/1280x1024.bin" if CASE == "no_640" else ""
    qemu, line, monitor = boot(append)
    try:
        {"keyed": keyed, "stopped": stopped, "refused": refused, "no_640": no_640}[CASE](line, monitor)
    finally:
        qemu.kill()
        qemu.wait()
    print(f"whole check: {time.monotonic() - began:.1f} s")
    shutil.rmtree(WORK)


if __name__ == "__main__":
    main()
