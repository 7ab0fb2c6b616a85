#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Selecting and copying numbers in the real window, on a private X server.

Usage: copy_e2e.py PROGRAM
Types the typical input with xdotool, then:
- a double click on a result (the hyperfocal distance) and on a typed number
  (the image size) selects the whole number: the X primary selection holds it;
- Ctrl+C after the result was selected with the mouse, while the focus stays
  in the distance box, puts the result on the clipboard.
The selections are read with xclip.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402
import knowledge  # noqa: E402

# What the typical input types into each box, and what the boxes then show.
TYPED = {step["box"]: step["text"] for step in knowledge.TYPICAL_EVENT}
SHOWS = {box: text for box, (text, _) in knowledge.TYPICAL_EVENT_SHOWS.items()}


def selection(s, which):
    """The text of an X selection ("primary" or "clipboard"), or "" when it has none."""
    return s.x("xclip", "-o", "-selection", which)


def selection_becomes(s, which, expected):
    """The selection's text once it is expected, or its text after a minute."""
    e2e.wait_until(lambda: selection(s, which) == expected)
    return selection(s, which)


def double_click(s, window, box, x):
    left, top, _, height = knowledge.BOXES[box]
    s.x("xdotool", "mousemove", "--window", window, left + x, top + height // 2,
        "click", "--repeat", "2", "--delay", "80", "1", check=True)


def double_click_selects(s, window, box, x, expected):
    """Double clicks on the box until the primary selection holds expected;
    its text then, or after a minute. A double click is tried again: the
    program may not show the text yet, and on a busy machine xdotool may
    come to its second click too late for a double click."""
    def clicked():
        double_click(s, window, box, x)
        return e2e.wait_until(lambda: selection(s, "primary") == expected, timeout=1, interval=0.1)
    e2e.wait_until(clicked, interval=0)
    return selection(s, "primary")


def test(s):
    program = sys.argv[1]
    s.xvfb()
    proc = s.start([program], env={"LC_ALL": "C.UTF-8"})
    window = s.window_of(proc)
    if window is None:
        e2e.fail("the program mapped no window" + ("" if s.running(proc) else
                 f" (it ended with {proc.returncode}: {s.output_of(proc, 5)})"))
    # Image size, focal length, f-number, distance: the typical input.
    s.x("xdotool", "windowfocus", "--sync", window, check=True)
    for args in (["key", "Tab"], ["type", TYPED["EditBildGroesse"]], ["key", "Tab", "Tab"],
                 ["type", TYPED["EditBrennweite"]], ["key", "Tab", "Tab"], ["type", TYPED["EditBlende"]],
                 ["key", "shift+Tab", "shift+Tab", "shift+Tab"], ["type", TYPED["EditDistanz"]]):
        s.x("xdotool", *args, check=True)

    # Qt's word ends at the point: on "883" it would select only that. The
    # results show once the events have gone round.
    got = double_click_selects(s, window, "EditHyperfokaleDistanz", 30, SHOWS["EditHyperfokaleDistanz"])
    s.check(got == SHOWS["EditHyperfokaleDistanz"],
            f"double click on the hyperfocal distance's decimals selected {got!r}")

    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"old", env=s.env,
                   check=True, timeout=e2e.WAIT_S)
    s.x("xdotool", "key", "ctrl+c", check=True)  # the focus is in the distance box, without a selection
    got = selection_becomes(s, "clipboard", SHOWS["EditHyperfokaleDistanz"])
    s.check(got == SHOWS["EditHyperfokaleDistanz"], f"Ctrl+C after selecting the result copied {got!r}")

    # On the decimals of the typed 43.27.
    got = double_click_selects(s, window, "EditBildGroesse", 25, TYPED["EditBildGroesse"])
    s.check(got == TYPED["EditBildGroesse"], f"double click on the typed image size's decimals selected {got!r}")


if __name__ == "__main__":
    sys.exit(e2e.main(test, "copy end to end"))
