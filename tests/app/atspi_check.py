#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""What a screen reader finds in the window, over AT-SPI.

Run inside an X server and a D-Bus session, e.g.
    xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/app/atspi_check.py PROGRAM
Starts the program with Qt's accessibility bridge on, types a typical input,
then walks the accessible tree: every box must carry its label's caption as
its name and show its text, the result boxes included (read-only, never
focusable); every button its caption. Then selects a result with the mouse
and pastes it with a middle click into an input box: the X primary selection
carries it. Prints the tree and exits non-zero on a mismatch.
"""
import os
import subprocess
import sys
import time

from processes import stop

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

EXPECTED = {  # accessible name -> text after the typical input
    "Objektgröße [mm]": "",
    "Bildgröße [mm]": "43.27",
    "Bildwinkel": "46.80",
    "Hyp. Entf. [m]": "10.883",
    "Min Entf. [m]": "3.437",
    "Entfernung [m]": "5",
    "Brennweite [mm]": "50",
    "Vergrößerung": "97.99",
    "Blende": "8",
    "Max. Entf. [m]": "9.171",
}
RESULTS = {"Bildwinkel", "Hyp. Entf. [m]", "Min Entf. [m]", "Max. Entf. [m]"}
BUTTONS = ["Berechnen", "Berechnen", "English", "Neustart"]


WAIT = 60  # seconds to wait for the program, its window and its texts


def find_app(name, proc, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end and proc.poll() is None:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def text_of(node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def paste_a_result(boxes, source, target):
    """Drags across a result box, then middle-clicks into an empty input box."""
    if source not in boxes or target not in boxes:
        print(f"FAIL: no boxes {source!r} and {target!r} to paste between")
        return 1
    expected = text_of(boxes[source])
    box = Atspi.Component.get_extents(boxes[source], Atspi.CoordType.SCREEN)
    into = Atspi.Component.get_extents(boxes[target], Atspi.CoordType.SCREEN)
    y = str(box.y + box.height // 2)
    subprocess.run(["xdotool", "mousemove", str(box.x + 3), y, "mousedown", "1",
                    "mousemove", str(box.x + box.width // 2), y,
                    "mousemove", str(box.x + box.width - 3), y, "mouseup", "1"], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mousemove", str(into.x + into.width // 2),
                    str(into.y + into.height // 2), "click", "2"], check=True)
    end = time.time() + 30
    while time.time() < end and text_of(boxes[target]) != expected:
        time.sleep(0.1)
    pasted = text_of(boxes[target])
    print(f"selected {source!r} with the mouse, middle click into {target!r}: {pasted!r}")
    if pasted != expected:
        print(f"FAIL: the middle click pasted {pasted!r}, expected {expected!r}")
        return 1
    return 0


def shows_expected(app):
    texts = {node.get_name(): text_of(node) for _, node in walk(app)
             if node.get_role_name() == "text"}
    return all(texts.get(name) == text for name, text in EXPECTED.items())


def window_of(proc, timeout=WAIT):
    """The id of the program's mapped main window, or None."""
    end = time.time() + timeout
    while time.time() < end and proc.poll() is None:
        ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                              str(proc.pid), "--name", "^Lumivar$"],
                             capture_output=True, text=True, timeout=WAIT).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def main():
    program = sys.argv[1]
    # Bring up the accessibility bus and its registry before the program
    # looks for them.
    Atspi.get_desktop(0).get_child_count()
    # The test means the X server: a platform chosen by the caller is dropped.
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    proc = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    try:
        app = find_app("Lumivar", proc)
        wid = window_of(proc) if app is not None else None
        if wid is None:
            print("FAIL: the program " + ("did not appear on the accessibility bus" if app is None
                                          else "mapped no window")
                  + (f" (it ended with {proc.returncode})" if proc.poll() is not None
                     else f" within {WAIT} s"))
            return 1
        keys = [["windowfocus", "--sync", wid], ["key", "Tab"], ["type", "43.27"],
                ["key", "Tab", "Tab"], ["type", "50"], ["key", "Tab", "Tab"], ["type", "8"],
                ["key", "shift+Tab", "shift+Tab", "shift+Tab"], ["type", "5"]]
        for args in keys:
            subprocess.run(["xdotool"] + args, check=True, timeout=WAIT)
        # The results show once the events have gone round; wait for the last.
        end = time.time() + WAIT
        while time.time() < end and not shows_expected(app):
            time.sleep(0.2)

        failures = 0
        boxes, buttons = {}, []
        for depth, node in walk(app):
            role = node.get_role_name()
            states = node.get_state_set()
            flags = [s for s, st in (("enabled", Atspi.StateType.ENABLED),
                                     ("focusable", Atspi.StateType.FOCUSABLE),
                                     ("focused", Atspi.StateType.FOCUSED),
                                     ("read-only", Atspi.StateType.READ_ONLY))
                     if states.contains(st)]
            text = text_of(node) if role == "text" else None
            print(f"{'  ' * depth}{role}: {node.get_name()!r}"
                  + (f" text={text!r}" if text is not None else "") + f" {flags}")
            if role == "text":
                boxes[node.get_name()] = node
                read_only = states.contains(Atspi.StateType.READ_ONLY)
                if (node.get_name() in RESULTS) != read_only:
                    print(f"FAIL: box {node.get_name()!r} is {'' if read_only else 'not '}"
                          "read-only")
                    failures += 1
                if node.get_name() in RESULTS and "focusable" in flags:
                    print(f"FAIL: result box {node.get_name()!r} claims to take the focus")
                    failures += 1
            elif role == "push button":
                buttons.append(node.get_name())
        for name, text in EXPECTED.items():
            shown = text_of(boxes[name]) if name in boxes else None
            if shown != text:
                print(f"FAIL: box {name!r} shows {shown!r}, expected {text!r}")
                failures += 1
        if sorted(buttons) != sorted(BUTTONS):
            print(f"FAIL: buttons {buttons}")
            failures += 1
        failures += paste_a_result(boxes, "Hyp. Entf. [m]", "Objektgröße [mm]")
        print("AT-SPI check: " + ("passed" if failures == 0 else f"{failures} failures"))
        return 1 if failures else 0
    finally:
        stop(proc)


if __name__ == "__main__":
    sys.exit(main())
