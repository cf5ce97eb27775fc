#!/usr/bin/env python3
"""console_vm.py CASE GUEST SCREEN_MATCHES: cube on the Linux console of a virtual machine.

The guest (made by guest.sh) boots under QEMU's software emulation with a shell on the serial
line; QEMU's monitor (QMP) reads the screen and types on the keyboard. The picture is awaited in
the console's own mode, at the largest whole multiple of 640 x 480 that it holds, centred.
Cases:
  keyed: frame 1 exact, with libdrm mapped; a switch to another console keeps that console's
    text on the screen when the next frame comes due, and a switch back shows the picture
    again; a key ends the run with exit 0, the console's text as before and the key left
    unread.
  stopped: a stop gives the console back, display and all: a second cube on the same console
    shows frame 1 and, ended by a key, exits 0 with the console's text as before; a continue
    takes the display again. An ending signal gives it back, and after SIGKILL a switch away
    and back does.
  refused: a break (SIGINT) gives ^C and 255; without access to the device, and with the
    display held by another cube, the ASCII picture.
  no_640: a monitor that offers 1280 x 1024 only: frame 1 at twice its size, centred.
  kept_mode: a console in 1920 x 1080 on a monitor that also offers 640 x 480: frame 1 at
    twice its size in 1920 x 1080, the mode the CRTC shows read back during the run.
  small_console: a console in 640 x 400: frame 1 in a 640 x 480 mode, set for the run and
    read back, the console's mode back during a stop, 640 x 480 again after it, and the
    console's mode back after the run.
  first_640: a console set to 640 x 400 on a monitor whose first mode is 640 x 480: frame 1
    in that mode.
  two_cards: virtio-gpu is card0, and the console is on bochs, card1: the picture is on the
    console's monitor, the other's screen stays as it was.
  text_back: users outside video get the ASCII picture, with no libdrm mapped; after it the
    console's text is back byte for byte where the user may read /dev/vcsa1 (group tty), and
    the console is left clear, the cursor at the top left, where not.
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
        """Waits for the shell to answer: what is typed before it reads may be lost, the start
        of a line with it. The question has no quote, and every end of it closes as many
        parentheses as it opens or more: whatever end of it the shell gets, it waits for no more
        of a command."""
        def answers():
            start = len(self.log)
            self.sock.sendall(b"echo @@UP$((6*7))\n")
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

    def screen(self, name, device=None):
        path = os.path.join(WORK, name + ".ppm")
        arguments = {"device": device} if device else {}
        self.execute("screendump", filename=path, **arguments)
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


def largest_scale(mode):
    """The largest whole multiple of 640 x 480 that a mode holds."""
    return min(mode[0] // 640, mode[1] // 480)


def shows_frame(monitor, width, height, scale, name="frame", device=None, frame=1):
    path = monitor.screen(name, device)
    result = subprocess.run([SCREEN_MATCHES, path, str(width), str(height), str(scale),
                             str(frame)], capture_output=True, text=True)
    shows_frame.last = result.stderr.strip()
    return result.returncode == 0


def await_frame(monitor, width, height, scale, what, device=None, frame=1):
    try:
        within(PICTURE_BOUND, what,
               lambda: shows_frame(monitor, width, height, scale, device=device, frame=frame))
    except SystemExit:
        print(f"last screen: {shows_frame.last}", file=sys.stderr)
        raise


DEFAULT_DISPLAY = ["-vga", "std", "-global", "VGA.vgamem_mb=32"]


def boot(append="", display=DEFAULT_DISPLAY):
    serial, qmp = "serial.sock", "qmp.sock"
    command = ["qemu-system-x86_64", "-M", "pc", "-m", "256M", "-smp", "1", "-accel", "tcg",
               "-display", "none", *display, "-no-reboot", "-nodefaults", "-kernel", os.path.join(GUEST, "kernel"),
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


SCREEN_DIFFERS = "the console's screen after the run differs from before"
SCREEN_AND_MODE_DIFFER = "the console's screen and mode after the run differ from before"


def key_ends_run(line, monitor, name, before=None, differs="", *screen):
    """A key ends the run NAME with 0; then, given BEFORE, the console's screen (of the monitor
    SCREEN names, if given) is as it was, or the test fails saying DIFFERS."""
    monitor.keys("spc")
    status = file_in_guest(line, f"/tmp/{name}.status", RUN_BOUND).strip()
    if status != "0":
        fail(f"exit status {status} after a key, expected 0")
    if before is not None and not same_file(before, monitor.screen("after", *screen)):
        fail(differs)


def shows_ascii_picture(line, tty):
    lines = line.check(f"tr -cd '/\\\\|-' </dev/vcs{tty[3:]} | wc -c").strip()
    return int(lines) >= 40


def libdrm_mapped(line, name):
    maps = line.check(f"cat /proc/$(cat /tmp/{name}.pid)/maps")
    return "libdrm.so" in maps


def console_text(line, monitor, device=None):
    """Writes the consoles' text; returns the screen it shows and the size of its mode."""
    line.check(f"printf '{BEFORE_TEXT}' >/dev/tty1")
    line.check("printf '\\033[?25l\\033[H\\033[2Jconsole 2\\n' >/dev/tty2")
    line.check("cat /dev/vcsa1 >/tmp/vcsa1.before")
    before = monitor.screen("before", device)
    text_mode = ppm_size(before)
    if text_mode == (640, 480):
        fail("the console itself is in 640 x 480: a picture could not be told from it")
    return before, text_mode


def switch_to(line, monitor, tty):
    monitor.keys("ctrl", "alt", f"f{tty[3:]}")
    within(RUN_BOUND, f"{tty} shown",
           lambda: line.check("cat /sys/class/tty/tty0/active").strip() == tty)


def guest_uptime(line):
    return float(line.check("cut -d' ' -f1 /proc/uptime"))


def keyed(line, monitor):
    before, text_mode = console_text(line, monitor)
    switch_to(line, monitor, "tty2")
    shots = [monitor.screen("console2")]

    def console2_settled():  # drawn, and the same in two screenshots in a row
        shots.append(monitor.screen(f"console2_{len(shots)}"))
        return not same_file(before, shots[-1]) and same_file(shots[-2], shots[-1])

    within(RUN_BOUND, "console 2's text on the screen", console2_settled)
    console2 = shots[-1]
    switch_to(line, monitor, "tty1")
    within(RUN_BOUND, "console 1's text on the screen again",
           lambda: same_file(before, monitor.screen("before_again")))
    # A key in the first pause, after a switch away and back.
    started = time.monotonic()
    start_cube(line, "tty1", "player", "keyed")
    await_frame(monitor, *text_mode, largest_scale(text_mode), "frame 1 in the console's mode")
    pictured = guest_uptime(line)  # frame 1 was drawn before; frame 2 is due 10 s after it
    print(f"start to picture: {time.monotonic() - started:.2f} s")
    if not libdrm_mapped(line, "keyed"):
        fail("libdrm is not mapped while the picture is on the console")
    monitor.keys("ctrl", "alt", "f2")
    within(RUN_BOUND, "console 2 shown", lambda: line.check(
        "cat /sys/class/tty/tty0/active").strip() == "tty2" and
        ppm_size(monitor.screen("away")) == text_mode)
    # Frame 2 comes due while console 2 is shown: console 2 keeps its text.
    within(RUN_BOUND, "frame 2 due", lambda: guest_uptime(line) > pictured + 10.5, step=0.5)
    if not same_file(console2, monitor.screen("away_later")):
        fail("console 2's screen changed when a frame came due while it was shown")
    monitor.keys("ctrl", "alt", "f1")
    await_frame(monitor, *text_mode, largest_scale(text_mode),
                "frame 2, due while away, after the switch back", frame=2)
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
    await_frame(monitor, *text_mode, largest_scale(text_mode), "frame 1 before the stop")
    line.check("kill -TSTP $(cat /tmp/stopped.pid)")
    file_in_guest(line, "/tmp/stopped.stopped", RUN_BOUND)
    within(RUN_BOUND, "the console's screen as before during the stop",
           lambda: same_file(before, monitor.screen("stop")))
    # The user types cube again at the prompt: the display is free for it, as for any program.
    line.check("echo second >/tmp/stopped.also.new; mv /tmp/stopped.also.new /tmp/stopped.also")
    await_frame(monitor, *text_mode, largest_scale(text_mode),
                "frame 1 of a second cube during the stop")
    key_ends_run(line, monitor, "second", before, SCREEN_DIFFERS)
    file_in_guest(line, "/tmp/second.key", RUN_BOUND)  # the key read, not left for the first
    # The second run's pause alone made the stop longer than the first's pause, which went on
    # meanwhile: frame 2 is due, and shown at once after frame 1 is drawn anew.
    line.check("touch /tmp/stopped.fg")
    await_frame(monitor, *text_mode, largest_scale(text_mode), "frame 2 after fg", frame=2)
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
    await_frame(monitor, *text_mode, largest_scale(text_mode), "frame 1 before SIGKILL")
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
    await_frame(monitor, *text_mode, largest_scale(text_mode), "frame 1 for the break")
    start_cube(line, "tty2", "player", "held")
    within(RUN_BOUND, "the ASCII picture with the display held",
           lambda: shows_ascii_picture(line, "tty2"))
    if not shows_frame(monitor, *text_mode, largest_scale(text_mode)):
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
    key_ends_run(line, monitor, "scaled")


def crtc_modes(line):
    """The modes of the CRTCs that show a picture, as the kernel reads them back."""
    state = line.check("cat /sys/kernel/debug/dri/0/state")
    return re.findall(r'mode: "(\d+x\d+)"', state)


def kept_mode(line, monitor):
    modes = line.check("cat /sys/class/drm/card0-*/modes").split()
    if "640x480" not in modes:
        fail(f"the monitor offers {modes}, without 640x480")
    before, text_mode = console_text(line, monitor)
    if text_mode != (1920, 1080) or crtc_modes(line) != ["1920x1080"]:
        fail(f"the console shows {text_mode}, CRTCs {crtc_modes(line)}, expected 1920 x 1080")
    start_cube(line, "tty1", "player", "kept")
    await_frame(monitor, 1920, 1080, 2, "frame 1 twice its size, centred in 1920 x 1080")
    shown = crtc_modes(line)
    if shown != ["1920x1080"]:
        fail(f"the CRTC shows {shown} during the run, expected the console's 1920x1080")
    key_ends_run(line, monitor, "kept", before, SCREEN_DIFFERS)


def small_console(line, monitor):
    before, text_mode = console_text(line, monitor)
    if text_mode != (640, 400):
        fail(f"the console shows {text_mode}, expected 640 x 400")
    start_cube(line, "tty1", "player", "small")
    await_frame(monitor, 640, 480, 1, "frame 1 in a mode of its own size")
    if crtc_modes(line) != ["640x480"]:
        fail(f"the CRTC shows {crtc_modes(line)} during the run, expected 640x480")
    # A stop gives the console back in its own mode, a continue sets the program's again.
    line.check("kill -TSTP $(cat /tmp/small.pid)")
    file_in_guest(line, "/tmp/small.stopped", RUN_BOUND)
    within(RUN_BOUND, "the console's screen and mode as before during the stop",
           lambda: same_file(before, monitor.screen("stop")))
    if crtc_modes(line) != ["640x400"]:
        fail(f"the CRTC shows {crtc_modes(line)} during the stop, expected 640x400")
    line.check("touch /tmp/small.fg")
    await_frame(monitor, 640, 480, 1, "frame 1 in 640 x 480 again after fg")
    key_ends_run(line, monitor, "small", before, SCREEN_AND_MODE_DIFFER)


def first_640(line, monitor):
    modes = line.check("cat /sys/class/drm/card0-*/modes").split()
    before, text_mode = console_text(line, monitor)
    if text_mode != (640, 400) or modes[0] != "640x480":
        fail(f"the console shows {text_mode}, the monitor offers {modes}: expected 640 x 400, "
             "with 640x480 first")
    start_cube(line, "tty1", "player", "first")
    await_frame(monitor, 640, 480, 1, "frame 1 in the monitor's first mode, 640 x 480")
    key_ends_run(line, monitor, "first", before, SCREEN_AND_MODE_DIFFER)


# virtio-gpu's driver loads first (guest.sh), so it is card0; the console goes to the device the
# firmware booted on, the VGA card, bochs's card1.
TWO_CARDS = ["-vga", "none", "-device", "virtio-gpu-pci,id=other",
             "-device", "VGA,id=console,vgamem_mb=32"]


def two_cards(line, monitor):
    drivers = line.check("for card in 0 1; do "
                         "basename $(readlink /sys/class/drm/card$card/device/driver); done")
    if not re.fullmatch(r"virtio.*\n.*bochs.*\n", drivers):
        fail(f"the cards' drivers are {drivers.split()}, expected virtio-gpu's, then bochs's")
    primary = line.check("dmesg | grep 'is primary device'")
    if "bochs" not in primary:
        fail(f"the console is not on bochs's card: {primary!r}")
    before, text_mode = console_text(line, monitor, "console")
    other_before = monitor.screen("other_before", "other")
    start_cube(line, "tty1", "player", "two")
    await_frame(monitor, *text_mode, largest_scale(text_mode),
                "frame 1 on the console's monitor", "console")
    if not same_file(other_before, monitor.screen("other_during", "other")):
        fail("the other card's screen changed during the run")
    key_ends_run(line, monitor, "two", before, SCREEN_DIFFERS, "console")


# Colours, reverse video and the cursor in the middle of the screen, for a restore to get right.
COLOURED_TEXT = ("\\033[?25l\\033[H\\033[2J\\033[1;32mbefore\\033[0m cube\\n"
                 "\\033[7mits second line\\033[0m\\033[12;30H")


def vcsa_numbers(line, command):
    return [int(n) for n in line.check(command).split()]


def text_back(line, monitor):
    # reader may read and write /dev/vcsa1 (group tty, as Debian's udev gives it), guest not;
    # neither is in video.
    for user, kept in (("reader", True), ("guest", False)):
        line.check(f"printf '{COLOURED_TEXT}' >/dev/tty1")
        line.check(f"cat /dev/vcsa1 >/tmp/{user}.vcsa")
        header = vcsa_numbers(line, "head -c 4 /dev/vcsa1 | od -An -tu1")
        start_cube(line, "tty1", user, user)
        within(RUN_BOUND, f"the ASCII picture for {user}",
               lambda: shows_ascii_picture(line, "tty1"))
        if libdrm_mapped(line, user):
            fail(f"libdrm is mapped in {user}'s run, which has no access to the device")
        monitor.keys("spc")
        status = file_in_guest(line, f"/tmp/{user}.status", RUN_BOUND).strip()
        if status != "0":
            fail(f"exit status {status} after a key ({user}), expected 0")
        after = vcsa_numbers(line, "head -c 4 /dev/vcsa1 | od -An -tu1")
        if kept:
            differs, _ = line.run(f"cmp /tmp/{user}.vcsa /dev/vcsa1")
            if differs:
                fail(f"{user}'s console differs from before: {differs.strip()}; "
                     f"rows, columns, cursor {after}, before {header}")
        else:
            # Every cell a space in one colour, the console's size as before, the cursor home.
            cells = line.check("tail -c +5 /dev/vcsa1 | od -An -v -tu1 -w2 | sort -u").split("\n")
            cells = [c.split() for c in cells if c.strip()]
            if after != header[:2] + [0, 0] or len(cells) != 1 or cells[0][0] != "32":
                fail(f"{user}'s console is not left clear: rows, columns, cursor {after}, "
                     f"cells {cells[:8]}")


CASES = {"keyed": keyed, "stopped": stopped, "refused": refused, "no_640": no_640,
         "kept_mode": kept_mode, "small_console": small_console, "first_640": first_640,
         "two_cards": two_cards,
         "text_back": text_back}
# What each case's machine differs in: the kernel's command line, QEMU's display devices.
MACHINES = {"no_640": ("drm.edid_firmware=edid/1280x1024.bin", DEFAULT_DISPLAY),
            "kept_mode": ("", DEFAULT_DISPLAY + ["-global", "VGA.xres=1920",
                                                 "-global", "VGA.yres=1080"]),
            "small_console": ("", DEFAULT_DISPLAY + ["-global", "VGA.xres=640",
                                                     "-global", "VGA.yres=400"]),
            # The monitor's first mode is 640 x 480; the console is set to 640 x 400.
            "first_640": ("video=640x400", DEFAULT_DISPLAY + ["-global", "VGA.xres=640",
                                                              "-global", "VGA.yres=480"]),
            "two_cards": ("", TWO_CARDS)}


def main():
    began = time.monotonic()
    qemu, line, monitor = boot(*MACHINES.get(CASE, ("", DEFAULT_DISPLAY)))
    try:
        CASES[CASE](line, monitor)
    finally:
        qemu.kill()
        qemu.wait()
    print(f"whole check: {time.monotonic() - began:.1f} s")
    shutil.rmtree(WORK)


if __name__ == "__main__":
    main()
