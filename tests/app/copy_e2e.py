#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Selecting and copying numbers in the real window, under an X server.

Run inside one, e.g.  xvfb-run -a /usr/bin/python3 tests/app/copy_e2e.py PROGRAM
Starts the program with a clean environment, types the typical input with
xdotool, then:
- a double click on a result (the hyperfocal distance) and on a typed number
  (the image size) selects the whole number: the X primary selection holds it;
- Ctrl+C after the result was selected with the mouse, while the focus stays
  in the distance box, puts the result on the clipboard.
The selections are read with xclip. Exits non-zero on a mismatch.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from processes import stop

WAIT = 60  # seconds to wait for the program, its window and its selections

# Where the boxes sit in the window (its fixed layout): left, top, width, height.
BOXES = {
    "EditBildGroesse": (96, 56, 121, 21),
    "EditHyperfokaleDistanz": (96, 120, 121, 21),
}


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=WAIT)


def selection(which):
    """The text of an X selection ("primary" or "clipboard"), or None."""
    result = subprocess.run(["xclip", "-o", "-selection", which],
                            capture_output=True, timeout=WAIT)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


def wait_for_selection(which, expected):
    end = time.time() + WAIT
    text = selection(which)
    while time.time() < end and text != expected:
        time.sleep(0.2)
        text = selection(which)
    return text


def window_of(proc):
    end = time.time() + WAIT
    while time.time() < end and proc.poll() is None:
        ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                              str(proc.pid), "--name", "^Lumivar$"],
                             capture_output=True, text=True, timeout=WAIT).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def double_click(wid, box, x):
    left, top, _, height = BOXES[box]
    xdotool("mousemove", "--window", wid, str(left + x), str(top + height // 2),
            "click", "--repeat", "2", "--delay", "80", "1")


def check(what, got, expected):
    print(f"{what}: {got!r}")
    if got != expected:
        print(f"FAIL: {what} gave {got!r}, expected {expected!r}")
        return 1
    return 0


def main():
    program = sys.argv[1]
    home = tempfile.mkdtemp(prefix="lumivar-copy.")
    env = {"DISPLAY": os.environ["DISPLAY"], "PATH": "/usr/bin:/bin", "HOME": home,
           "LC_ALL": "C.UTF-8"}
    if "XAUTHORITY" in os.environ:
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    proc = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    try:
        wid = window_of(proc)
        if wid is None:
            print("FAIL: the program mapped no window"
                  + (f" (it ended with {proc.returncode})" if proc.poll() is not None
                     else f" within {WAIT} s"))
            return 1
        # Image size, focal length, f-number, distance: the typical input.
        xdotool("windowfocus", "--sync", wid)
        for args in (["key", "Tab"], ["type", "43.27"], ["key", "Tab", "Tab"], ["type", "50"],
                     ["key", "Tab", "Tab"], ["type", "8"],
                     ["key", "shift+Tab", "shift+Tab", "shift+Tab"], ["type", "5"]):
            xdotool(*args)

        failures = 0
        # Qt's word ends at the point: on "883" it would select only that.
        # The results show once the events have gone round: click until then.
        end = time.time() + WAIT
        got = None
        while got != "10.883" and time.time() < end:
            double_click(wid, "EditHyperfokaleDistanz", 30)
            time.sleep(0.3)
            got = selection("primary")
        failures += check("double click on the hyperfocal distance's 883", got, "10.883")

        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"old", check=True,
                       timeout=WAIT)
        xdotool("key", "ctrl+c")  # the focus is in the distance box, without a selection
        failures += check("Ctrl+C after selecting the result",
                          wait_for_selection("clipboard", "10.883"), "10.883")

        double_click(wid, "EditBildGroesse", 25)  # on "27" of the typed 43.27
        failures += check("double click on the typed image size's 27",
                          wait_for_selection("primary", "43.27"), "43.27")
        print("copy check: " + ("passed" if failures == 0 else f"{failures} failures"))
        return 1 if failures else 0
    finally:
        stop(proc)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
