#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Start-up of the Windows program under Wine against a bare Win32 window of
the same controls (bench/win32/bare_window.cpp).

Usage: startup.py LUMIVAR_EXE BARE_WINDOW_EXE MODULE [--prefix READY_PREFIX] [--rounds N]

On a private Xvfb, in a private Wine prefix whose wineserver is kept
running, each program is started in turn, round by round, and measured from
the start of `wine PROGRAM` to the moment its window is mapped on the X
server (MapNotify on the root; Wine's unmanaged windows are
override-redirect). Lumivar runs in English (its module beside it, the
override ENU stored), the longer way. Prints the median per program, the
ratio Lumivar / bare, and the programs' sizes.
"""
import argparse
import os
import shutil
import statistics
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import lumivar_e2e as e2e  # noqa: E402

MAP_NOTIFY = e2e.MAP_NOTIFY


def time_to_map(s, display, env, program):
    display.drain()
    start = time.monotonic()
    proc = s.start(["wine", program], env=env)
    deadline = start + 60
    mapped = None
    while mapped is None:
        event = display.next_event(deadline)
        if event is None:
            break
        if event.type == MAP_NOTIFY:
            mapped = time.monotonic()
    e2e.stop(proc)
    if mapped is None:
        e2e.fail(f"{program} showed no window within 60 s")
    return (mapped - start) * 1000


def test(s, args):
    s.xvfb()
    env = s.wine(template=args.prefix)
    folder = s.path("programs")
    os.makedirs(folder)
    lumivar = shutil.copy(args.lumivar, os.path.join(folder, "lumivar.exe"))
    shutil.copy(args.module, os.path.join(folder, "lumivar.ENU"))
    bare = shutil.copy(args.bare, os.path.join(folder, "bare_window.exe"))
    s.wine_reg(env, "add", r"HKCU\Software\Borland\Locales", "/v", "Z:" + lumivar.replace("/", "\\"),
               "/t", "REG_SZ", "/d", "ENU", "/f")
    # One wineserver for all rounds: its start is no part of a program's.
    server = s.start([e2e._wineserver(), "-f", "-p"], env=env)
    display = e2e.Display()
    times = {"lumivar": [], "bare": []}
    for program in (lumivar, bare):  # a round to warm the caches, not counted
        time_to_map(s, display, env, program)
    for _ in range(args.rounds):
        times["lumivar"].append(time_to_map(s, display, env, lumivar))
        times["bare"].append(time_to_map(s, display, env, bare))
    e2e.stop(server)
    lumivar_ms = statistics.median(times["lumivar"])
    bare_ms = statistics.median(times["bare"])
    print(f"{'program':<14}{'map ms (median)':>18}{'min':>8}{'max':>8}{'size KiB':>10}")
    for name, path in (("lumivar.exe", args.lumivar), ("bare_window", args.bare),
                       ("lumivar.ENU", args.module)):
        key = {"lumivar.exe": "lumivar", "bare_window": "bare"}.get(name)
        if key:
            values = times[key]
            print(f"{name:<14}{statistics.median(values):>18.0f}{min(values):>8.0f}"
                  f"{max(values):>8.0f}{os.path.getsize(path) / 1024:>10.0f}")
        else:
            print(f"{name:<14}{'':>18}{'':>8}{'':>8}{os.path.getsize(path) / 1024:>10.0f}")
    print(f"ratio lumivar / bare: {lumivar_ms / bare_ms:.2f} ({args.rounds} rounds)")
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lumivar")
    parser.add_argument("bare")
    parser.add_argument("module")
    parser.add_argument("--prefix")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    return e2e.main(lambda s: test(s, args), "Windows start-up benchmark")


if __name__ == "__main__":
    sys.exit(main())
