#!/usr/bin/env python3
"""Start of the program against its references, in one run: the time from the start to the
first picture, the shared objects mapped and the peak resident memory, in a pseudo-terminal
against printf's and a minimal C program's, and in a window on a private X server against a
minimal SDL2 program's. The runs are interleaved, a round each in turn; several builds of cube
may be measured side by side. The references are the ones built beside the first CUBE
(bench/minimal_print and bench/minimal_window); Xvfb and xdotool find the windows.
Run: taskset -c 0,1 bench/start_bench.py CUBE [OTHER_CUBE...] [RUNS]
"""
import os, pty, select, statistics, subprocess, sys, tempfile, time

def first_output(argv, env, marker, wait_s=5.0):
    """Starts argv in a pseudo-terminal; seconds until marker is out, the objects mapped, VmHWM."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    start = time.perf_counter()
    seen, took, answered = b"", None, False
    while time.perf_counter() - start < wait_s:
        r, _, _ = select.select([fd], [], [], 0.01)
        if r:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
            if b"\x1b[c" in seen and not answered:  # the attributes a VT220 reports
                os.write(fd, b"\x1b[?62;22c")
                answered = True
            if marker in seen:
                took = time.perf_counter() - start
                break
    time.sleep(0.05)
    objects, peak = mapped(pid), peak_kb(pid)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return took, objects, peak

def mapped(pid):
    try:
        with open(f"/proc/{pid}/maps") as maps:
            files = {l.split()[-1] for l in maps if ".so" in l.split()[-1]}
    except OSError:
        return 0
    return len(files) + 1 if files else 0  # and the kernel's vDSO; 0: ended already

def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return next(int(l.split()[1]) for l in status if l.startswith("VmHWM"))
    except (OSError, StopIteration):
        return 0  # ended already

def window_first(argv, env, display):
    """Seconds until the window titled cube is viewable, the objects mapped, VmHWM."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    took = None
    while time.perf_counter() - start < 5:
        if subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^cube$"], env=env,
                          capture_output=True).stdout.strip():
            took = time.perf_counter() - start
            break
    time.sleep(0.1)
    objects, peak = mapped(proc.pid), peak_kb(proc.pid)
    proc.kill()
    proc.wait()
    return took, objects, peak

def report(name, results):
    times = [t for t, _, _ in results if t is not None]
    print(f"{name:32} start to picture median {statistics.median(times) * 1000:7.2f} ms, "
          f"{max(o for _, o, _ in results):3d} shared objects, peak RSS {max(p for _, _, p in results) / 1024:5.1f} MB")
    return statistics.median(times)

def interleaved(programs, runs, measure):
    """Each program once a round, in turn, so that a change in the machine's load meets all."""
    results = {name: [] for name, _ in programs}
    for _ in range(runs):
        for name, argv in programs:
            results[name].append(measure(argv))
    return {name: report(name, results[name]) for name, _ in programs}

def main():
    args = sys.argv[1:]
    runs = int(args.pop()) if len(args) > 1 and args[-1].isdigit() else 20
    cubes = [os.path.abspath(a) for a in args]
    named = [("cube" if len(cubes) == 1 else f"cube {c}", c) for c in cubes]
    references = os.path.join(os.path.dirname(cubes[0]), "bench")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(LC_ALL="C.UTF-8")
    # The terminal here answers no question, so it is named as a multiplexer, which the
    # program does not ask: the time is the program's own. The picture starts in its colour.
    env["TERM"] = "tmux-256color"
    print(f"In a terminal, {runs} rounds:")
    term = interleaved([("printf", ["/usr/bin/printf", "\\033[92m"]),
                        ("a minimal C program", [os.path.join(references, "minimal_print")])]
                       + [(name, [c]) for name, c in named], runs,
                       lambda argv: first_output(argv, env, b"\x1b[92m"))
    for name, _ in named:
        print(f"{name:32} {term[name] / term['printf']:.2f} x printf's, "
              f"{term[name] / term['a minimal C program']:.2f} x the minimal C program's")
    with tempfile.TemporaryDirectory() as state:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24",
                                 "-nolisten", "tcp"], pass_fds=[w], stderr=subprocess.DEVNULL)
        os.close(w)
        display = ":" + os.read(r, 16).decode().strip()
        wenv = dict(env, DISPLAY=display)
        print(f"In a window, {runs} rounds:")
        window = interleaved([("a minimal SDL2 program", [os.path.join(references, "minimal_window")])]
                             + [(name, [c]) for name, c in named], runs,
                             lambda argv: window_first(argv, wenv, display))
        for name, _ in named:
            print(f"{name:32} {window[name] / window['a minimal SDL2 program']:.2f} x the minimal SDL2 program's")
        xvfb.kill()
        xvfb.wait()

main()
