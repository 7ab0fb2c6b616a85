#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Time of the language button's restart against a cold start of Lumivar.

Usage: restart.py LUMIVAR [MODULE] [ROUNDS]
(runs itself on a private Xvfb of tests/e2e when there is no X display). MODULE is the
English language module (default: lumivar.ENU beside LUMIVAR); ROUNDS
defaults to 15.

The program and its module are copied into a fresh folder, with a fresh
config folder (the override store) and LANG=C. Each round measures, one
after the other, so that a change in the machine's load touches all alike:
  cold German    start of the program, no override, to its window mapped
  to English     release of the mouse button on "English" (XTest) to the
                 window of the new instance mapped (MapNotify on the root)
  to German      the same on "Deutsch"
  cold English   start of the program with the override ENU stored
Both clocks start before work that a user would wait for: the cold start
before the program is spawned, the restart before the button is released.
Prints the medians and the ratios restart / cold start of the language the
restart ends in (target: within 1.2x). The benchmark is a child subreaper, so
the detached new instances are its children and their exit codes are shown.
"""
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import lumivar_e2e as xsession  # noqa: E402
from lumivar_e2e import c_int, c_uint, c_ulong, c_void_p, x11, xtst  # noqa: E402

xsession.ensure_display()

libc = ctypes.CDLL(None, use_errno=True)

x11.XTranslateCoordinates.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int,
                                      ctypes.POINTER(c_int), ctypes.POINTER(c_int),
                                      ctypes.POINTER(c_ulong)]
xtst.XTestFakeMotionEvent.argtypes = [c_void_p, c_int, c_int, c_int, c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]

PR_SET_CHILD_SUBREAPER = 36
BUTTON_LANGUAGE = (8 + 75 // 2, 208 + 25 // 2)  # its centre in the window


class Display(xsession.Display):
    """The display, with the language button pressed and released through XTest."""

    def press_language_button(self, window):
        x, y, child = c_int(), c_int(), c_ulong()
        x11.XTranslateCoordinates(self.dpy, window, self.root, *BUTTON_LANGUAGE,
                                  ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
        xtst.XTestFakeMotionEvent(self.dpy, -1, x.value, y.value, 0)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        x11.XSync(self.dpy, 0)

    def release_button(self):
        xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        x11.XFlush(self.dpy)


class Bench:
    def __init__(self, program, module):
        self.tmp = tempfile.mkdtemp(prefix="lumivar-restart-")
        folder = os.path.join(self.tmp, "bench dir")
        os.mkdir(folder)
        self.exe = os.path.join(folder, "lumivar")
        shutil.copy2(program, self.exe)
        shutil.copy2(module, os.path.join(folder, "lumivar.ENU"))
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE", "QT_QPA_PLATFORM")}
        self.env.update(LANG="C", XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_RUNTIME_DIR=runtime)
        self.store = os.path.join(self.tmp, "config", "Borland", "Locales")
        self.display = Display()
        self.exits = []

    def set_override(self, english):
        if english:
            os.makedirs(os.path.dirname(self.store), exist_ok=True)
            with open(self.store, "w") as f:
                f.write(f'"{self.exe}"="ENU"\n')
        elif os.path.exists(self.store):
            os.remove(self.store)

    def wait_map(self):
        """The next top-level window mapped and the time it was seen."""
        mapped = self.display.wait_map()
        if mapped is None:
            sys.exit("restart.py: no window was mapped")
        return mapped

    def cold(self):
        self.display.drain()
        start = time.monotonic()
        subprocess.Popen([self.exe], env=self.env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
        window, mapped = self.wait_map()
        return window, (mapped - start) * 1000

    def restart(self, window):
        time.sleep(0.4)  # let the window settle
        self.display.press_language_button(window)
        time.sleep(0.1)
        self.display.drain()
        start = time.monotonic()
        self.display.release_button()
        window, mapped = self.wait_map()
        return window, (mapped - start) * 1000

    def close(self, window):
        time.sleep(0.3)
        xsession.close_window(window)
        self.reap(block=True)

    def reap(self, block=False):
        """Collects ended instances; with block, until none is left running."""
        while True:
            try:
                pid, status = os.waitpid(-1, 0 if block else os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            self.exits.append(os.waitstatus_to_exitcode(status))

    def cleanup(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    module = (os.path.abspath(sys.argv[2]) if len(sys.argv) > 2
              else os.path.join(os.path.dirname(program), "lumivar.ENU"))
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("restart.py: cannot become a child subreaper")

    bench = Bench(program, module)
    results = {"cold German": [], "to English": [], "to German": [], "cold English": []}
    try:
        for r in range(rounds + 1):  # the first round warms the caches, unmeasured
            bench.set_override(False)
            window, cold_de = bench.cold()
            window, to_en = bench.restart(window)
            window, to_de = bench.restart(window)
            bench.close(window)
            bench.set_override(True)
            window, cold_en = bench.cold()
            bench.close(window)
            if r > 0:
                for name, value in zip(results, (cold_de, to_en, to_de, cold_en)):
                    results[name].append(value)
    finally:
        bench.cleanup()

    med = {name: statistics.median(values) for name, values in results.items()}
    print(f"{rounds} rounds, interleaved; wall-clock milliseconds to the window mapped")
    for name, values in results.items():
        print(f"{name:14}{med[name]:8.1f}   (range {min(values):.1f}..{max(values):.1f})")
    en = med["to English"] / med["cold English"]
    de = med["to German"] / med["cold German"]
    print(f"restart / cold start: to English {en:.2f}x, to German {de:.2f}x")
    print("target (within 1.2x): " + ("met" if max(en, de) <= 1.2 else "NOT met"))
    print(f"exit codes of the ended instances: {sorted(set(bench.exits))}")


if __name__ == "__main__":
    main()
