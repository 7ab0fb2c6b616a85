#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Without a display the program says so in plain words and ends with a
non-zero exit code, instead of Qt's abort. Usage: no_display.py PROGRAM
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

CASES = (  # what is missing, the environment beside the session's clean one
    ("nothing set", {}),
    ("unreachable X display", {"DISPLAY": ":7391"}),
)


def test(s):
    for what, env in CASES:
        # The session's environment has no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
        proc = s.start([sys.argv[1]], env=env, stdout=subprocess.DEVNULL)
        code = s.exit_code(proc)  # a program that hangs instead of ending is killed
        if code is None:
            e2e.stop(proc)
            s.check(False, f"({what}) still running after a minute, killed")
        else:
            s.check(0 < code <= 128, f"({what}) exit code {code}")
        message = s.output_of(proc)
        s.check("no display to open the window on" in message, f"({what}) message was: {message}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "no display"))
