#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""End to end on a private X server: the built program maps a 530 x 239
window titled "Lumivar" although its command line asks for another platform,
a second instance runs beside it, and closing each window ends its process
with exit code 0. Usage: window_e2e.py PROGRAM
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402


def check_window(s, window):
    info = s.window_info(window)
    s.check(info.get("Width") == "530", f"window width: {info.get('Width')}")
    s.check(info.get("Height") == "239", f"window height: {info.get('Height')}")
    s.check(info.get("Map State") == "IsViewable", "window is not viewable")
    s.check(s.x("xdotool", "getwindowname", str(window)).strip() == "Lumivar",
            "title is not Lumivar")


def close_and_wait(s, proc, window):
    """Closes a window like a window manager and checks the exit code."""
    s.close_window(window)
    code = s.exit_code(proc)
    if code is None:
        s.check(False, f"process {proc.pid} still runs a minute after its window was closed")
    else:
        s.check(code == 0, f"exit code {code} after closing the window")


def test(s):
    program = sys.argv[1]
    s.xvfb()
    # Arguments that Qt would act on, and others: all are ignored. The test
    # means the X server: a platform chosen by the caller's environment is
    # dropped (the session's environment has none).
    instances = {"first": s.start([program, "-platform", "offscreen", "--nonsense"]),
                 "second": s.start([program, program, "-style", "windows"])}
    windows = {which: s.window_of(proc) for which, proc in instances.items()}
    for which, proc in instances.items():
        if windows[which] is None:
            if s.running(proc):
                s.check(False, f"the {which} instance mapped no window within a minute")
            else:
                s.check(False, f"the {which} instance ended with exit code {proc.returncode} "
                               f"and no window: {s.output_of(proc)}")
    for window in windows.values():
        if window is not None:
            check_window(s, window)
    for which, proc in instances.items():
        if windows[which] is not None:
            close_and_wait(s, proc, windows[which])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "window end to end"))
