#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Start-up cost of Lumivar against a bare Qt window of the same shape.

Usage: startup.py LUMIVAR BARE_WINDOW [ROUNDS]
(starts a private Xvfb when there is no X display).

Round by round, in alternating order, each program is started on the X
server and measured:
  cpu_ms   CPU time of the process (all threads, from /proc/PID/task/*/schedstat)
           from exec to the moment its window is mapped (MapNotify on the root);
  rss_mib  peak resident memory (VmHWM) after the window is up and has been typed in;
  key_ms   time from a key press (XTest) into the focused box to the repaint of
           the window (XDamage), median of several presses.
Prints the median of each figure per program and the ratios Lumivar / bare.
Wall-clock start-up swings a lot on shared machines; CPU time and memory are
the steady figures.
"""
import ctypes
import glob
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import lumivar_e2e as e2e  # noqa: E402
from lumivar_e2e import c_int, c_uint, c_ulong, c_void_p, x11, xtst  # noqa: E402

e2e.ensure_display()

xdamage = ctypes.cdll.LoadLibrary("libXdamage.so.1")

x11.XSetInputFocus.argtypes = [c_void_p, c_ulong, c_int, c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [c_void_p, c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
xdamage.XDamageQueryExtension.argtypes = [c_void_p, ctypes.POINTER(c_int),
                                          ctypes.POINTER(c_int)]
xdamage.XDamageCreate.restype = c_ulong
xdamage.XDamageCreate.argtypes = [c_void_p, c_ulong, c_int]
xdamage.XDamageSubtract.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong]
xdamage.XDamageDestroy.argtypes = [c_void_p, c_ulong]

DAMAGE_REPORT_NON_EMPTY = 3
XK_1 = 0x31


class Display(e2e.Display):
    """The display, with the DAMAGE extension and the key to type."""

    def __init__(self):
        super().__init__()
        event_base, error_base = c_int(), c_int()
        if not xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base),
                                             ctypes.byref(error_base)):
            sys.exit("startup.py: the X server has no DAMAGE extension")
        self.damage_notify = event_base.value  # XDamageNotify is event 0
        self.keycode = x11.XKeysymToKeycode(self.dpy, XK_1)


def cpu_ns(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def measure(display, session, program, keys=8):
    display.drain()
    proc = session.start([program], env={"DISPLAY": os.environ["DISPLAY"]},
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = display.wait_map()
    if mapped is None:
        sys.exit(f"startup.py: {program} mapped no window")
    cpu = cpu_ns(proc.pid)
    window = mapped[0]

    # Let start-up settle (first paint, focus), then type into the focused box.
    time.sleep(0.4)
    x11.XSetInputFocus(display.dpy, window, 1, 0)  # RevertToPointerRoot, CurrentTime
    x11.XSync(display.dpy, 0)
    time.sleep(0.3)
    damage = xdamage.XDamageCreate(display.dpy, window, DAMAGE_REPORT_NON_EMPTY)
    latencies = []
    for _ in range(keys):
        x11.XSync(display.dpy, 0)
        time.sleep(0.05)
        xdamage.XDamageSubtract(display.dpy, damage, 0, 0)
        display.drain()
        start = time.monotonic()
        xtst.XTestFakeKeyEvent(display.dpy, display.keycode, 1, 0)
        xtst.XTestFakeKeyEvent(display.dpy, display.keycode, 0, 0)
        x11.XFlush(display.dpy)
        deadline = start + 2
        while True:
            event = display.next_event(deadline)
            if event is None:
                break
            if event.type == display.damage_notify:
                latencies.append((time.monotonic() - start) * 1000)
                break
    xdamage.XDamageDestroy(display.dpy, damage)
    time.sleep(0.1)
    peak_kib = status_kib(proc.pid, "VmHWM")

    e2e.close_window(window)
    session.exit_code(proc, timeout=10)
    e2e.stop(proc)  # the exit code stays, or the signal that ended it
    code = proc.returncode
    return {"cpu_ms": cpu / 1e6, "rss_mib": peak_kib / 1024,
            "key_ms": statistics.median(latencies) if latencies else float("nan"),
            "exit": code}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = {"lumivar": os.path.abspath(sys.argv[1]), "bare": os.path.abspath(sys.argv[2])}
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    display = Display()
    with e2e.Session("bench") as session:  # a clean environment; ends what it started
        for name in programs:  # warm the file cache once, unmeasured
            measure(display, session, programs[name], keys=1)
        results = {name: [] for name in programs}
        for r in range(rounds):
            order = list(programs) if r % 2 == 0 else list(reversed(programs))
            for name in order:
                results[name].append(measure(display, session, programs[name]))

    med = {name: {k: statistics.median(run[k] for run in runs) for k in
                  ("cpu_ms", "rss_mib", "key_ms")} for name, runs in results.items()}
    print(f"{rounds} rounds, interleaved; medians")
    print(f"{'':10}{'CPU to map [ms]':>17}{'peak RSS [MiB]':>16}{'key to repaint [ms]':>21}")
    for name in programs:
        m = med[name]
        print(f"{name:10}{m['cpu_ms']:17.1f}{m['rss_mib']:16.2f}{m['key_ms']:21.2f}")
    ratio = {k: med["lumivar"][k] / med["bare"][k] for k in ("cpu_ms", "rss_mib", "key_ms")}
    print(f"{'ratio':10}{ratio['cpu_ms']:17.3f}{ratio['rss_mib']:16.3f}{ratio['key_ms']:21.3f}")
    print(f"peak RSS over the bare window: {med['lumivar']['rss_mib'] - med['bare']['rss_mib']:.2f} MiB")
    exits = {name: sorted({run["exit"] for run in runs}) for name, runs in results.items()}
    print(f"exit codes: {exits}")
    cpu_spread = {name: (min(r["cpu_ms"] for r in runs), max(r["cpu_ms"] for r in runs))
                  for name, runs in results.items()}
    print("CPU range [ms]: " + ", ".join(f"{n} {lo:.1f}..{hi:.1f}"
                                         for n, (lo, hi) in cpu_spread.items()))
    targets_met = ratio["cpu_ms"] <= 1.10 and ratio["rss_mib"] <= 1.10
    print("targets (CPU and memory within 1.10x): " + ("met" if targets_met else "NOT met"))


if __name__ == "__main__":
    main()
