#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Takes the README's screenshot of the window on a private X server: the
typical use, image size 43.27 mm, focal length 50 mm, f-number 8 and a
distance of 5 m. Usage: screenshot.py PROGRAM OUTPUT.png
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402


def test(s):
    program, output = sys.argv[1:]
    s.xvfb("800x600x24")
    proc = s.start([program])
    window = s.window_of(proc)
    if window is None:
        e2e.fail(f"the program showed no window: {s.output_of(proc, 3)}")
    s.x("xdotool", "windowfocus", "--sync", str(window), check=True)
    # Focus starts in the object-size box; Tab walks the input boxes.
    for keys, text in ((["Tab"], "43.27"), (["Tab", "Tab"], "50"), (["Tab", "Tab"], "8"),
                       (["shift+Tab", "shift+Tab", "shift+Tab"], "5")):
        s.x("xdotool", "key", *keys, check=True)
        s.x("xdotool", "type", "--delay", "20", text, check=True)
    time.sleep(0.5)
    s.screenshot(window, output)
    s.close_window(window)
    s.check(s.exit_code(proc) == 0, "the program did not end with exit code 0 after its window closed")
    return output


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "screenshot"))
