#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""What a screen reader finds in the window, over AT-SPI.

Usage: atspi_check.py PROGRAM
On a private X server and D-Bus session bus of the end-to-end helper, starts
the program with Qt's accessibility bridge on, types a typical input,
then walks the accessible tree: every box must carry its label's caption as
its name and show its text, the result boxes included (read-only, never
focusable); every button its caption, the two "Berechnen" buttons told apart
by their descriptions; every box its state as its description, and its text
where it is drawn (centred in the box, as a review by lines needs). Then selects
a result with the mouse and pastes it with a middle click into an input box:
the X primary selection carries it. Then a distance without a solution: the
factor's description says so, and the events a screen reader gets carry the
news as text (checked on the events, not on the object afterwards). Last,
writes through the accessibility interface: a result box keeps its text, a
write into Blende is taken like typing. Roles are matched by their Atspi.Role
value, whose names differ between at-spi versions. Prints the tree and exits
non-zero on a mismatch.
"""
import os
import sys
import time

import gi

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EXPECTED = {  # accessible name -> text after the typical input
    "Objektgröße in Millimetern": "",
    "Bildgröße in Millimetern": "43.27",
    "Bildwinkel in Grad": "46.80",
    "Hyp. Entf. in Metern, hyperfokale Distanz": "10.883",
    "Min Entf. in Metern, Nahgrenze der Schärfentiefe": "3.437",
    "Entfernung in Metern": "5",
    "Brennweite in Millimetern": "50",
    "Vergrößerung 1 zu": "97.99",
    "Blende": "8",
    "Max. Entf. in Metern, Ferngrenze der Schärfentiefe": "9.171",
}
RESULTS = {"Bildwinkel in Grad", "Hyp. Entf. in Metern, hyperfokale Distanz",
           "Min Entf. in Metern, Nahgrenze der Schärfentiefe",
           "Max. Entf. in Metern, Ferngrenze der Schärfentiefe"}
BUTTONS = ["Berechnen", "Berechnen", "English", "Neustart"]
BUTTON_DESCRIPTIONS = {
    "Berechnet die Entfernung aus Vergrößerung und Brennweite",
    "Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und Bildgröße",
}
DESCRIPTIONS = {  # accessible name -> description after the typical input
    "Objektgröße in Millimetern": "Eingabe",
    "Entfernung in Metern": "Eingabe",
    "Vergrößerung 1 zu": "berechnet, folgt der Brennweite",
    "Hyp. Entf. in Metern, hyperfokale Distanz": "berechnet",
}
NO_SOLUTION = "keine Lösung, folgt der Brennweite"
# What the window announces of it once the user pauses.
NO_SOLUTION_SPOKEN = "Vergrößerung keine Lösung"

# Line edits are "text" in older at-spi, "entry" where Qt reports single-line
# editors as such; buttons are "push button" before at-spi 2.56, "button" after.
TEXT_ROLES = {Atspi.Role.TEXT, getattr(Atspi.Role, "ENTRY", Atspi.Role.TEXT)}
BUTTON_ROLE = getattr(Atspi.Role, "PUSH_BUTTON", None) or Atspi.Role.BUTTON


WAIT = e2e.WAIT_S  # seconds to wait for the program, its window and its texts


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


def is_box(node):
    return node.get_role() in TEXT_ROLES


def wait_for(condition, timeout=WAIT):
    """Runs the GLib loop (AT-SPI events arrive through it) until condition()."""
    end = time.time() + timeout
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        if condition():
            return True
        time.sleep(0.1)
    return False


def paste_a_result(s, boxes, source, target):
    """Drags across a result box, then middle-clicks into an empty input box."""
    if source not in boxes or target not in boxes:
        e2e.fail(f"no boxes {source!r} and {target!r} to paste between")
    expected = text_of(boxes[source])
    box = Atspi.Component.get_extents(boxes[source], Atspi.CoordType.SCREEN)
    into = Atspi.Component.get_extents(boxes[target], Atspi.CoordType.SCREEN)
    y = box.y + box.height // 2
    s.x("xdotool", "mousemove", box.x + 3, y, "mousedown", "1",
        "mousemove", box.x + box.width // 2, y,
        "mousemove", box.x + box.width - 3, y, "mouseup", "1", check=True)
    time.sleep(0.3)
    s.x("xdotool", "mousemove", into.x + into.width // 2, into.y + into.height // 2,
        "click", "2", check=True)
    e2e.wait_until(lambda: text_of(boxes[target]) == expected, interval=0.1)
    pasted = text_of(boxes[target])
    print(f"selected {source!r} with the mouse, middle click into {target!r}: {pasted!r}")
    s.check(pasted == expected, f"the middle click pasted {pasted!r}, expected {expected!r}")


def shows_expected(app):
    texts = {node.get_name(): text_of(node) for _, node in walk(app) if is_box(node)}
    return all(texts.get(name) == text for name, text in EXPECTED.items())


def no_solution(s, boxes):
    """A distance too short for the focal length: the factor's description
    turns to "no solution", and a screen reader hears of it by an event that
    carries the news itself: a description change with the new text, or the
    window's announcement (Qt 6.8's announcement event; before, a
    notification that shows itself with the message as its name). An event
    that carries anything but text, as Qt 6.4's description change does, is
    a fault: Orca rejects it with an error."""
    factor = boxes["Vergrößerung 1 zu"]
    carried, announced = [], []

    def on_event(event):
        if event.type.startswith("object:property-change:accessible-description"):
            carried.append(event.any_data)
        elif event.type.startswith("object:announcement"):
            announced.append(str(event.any_data))
        elif event.source is not None and event.source.get_role() == Atspi.Role.NOTIFICATION \
                and event.detail1 == 1:
            announced.append(event.source.get_name())

    kinds = ["object:property-change:accessible-description", "object:announcement",
             "object:state-changed:showing"]
    listener = Atspi.EventListener.new(on_event)
    for kind in kinds:
        listener.register(kind)
    try:
        Atspi.Component.grab_focus(boxes["Entfernung in Metern"])
        s.x("xdotool", "key", "ctrl+a", check=True)
        s.x("xdotool", "type", "0.1", check=True)
        wait_for(lambda: any(NO_SOLUTION_SPOKEN in text for text in announced))
    finally:
        for kind in kinds:
            listener.deregister(kind)
    described = factor.get_description()
    print(f"distance 0.1: the factor is described as {described!r}; description events "
          f"carried {carried}; announced {announced}")
    s.check(described == NO_SOLUTION, f"expected the description {NO_SOLUTION!r}")
    s.check(all(isinstance(value, str) for value in carried),
            f"a description-change event carried something else than text: {carried}")
    s.check(any(NO_SOLUTION_SPOKEN in text for text in announced),
            f"no announcement of {NO_SOLUTION_SPOKEN!r}: {announced}")
    s.check(sum(NO_SOLUTION_SPOKEN in text for text in announced) == 1,
            f"announced more than once: {announced}")


def accessible_writes(s, boxes):
    """set_text_contents into a result box and into Blende: the result keeps
    the form's text; Blende takes the write like typing, and the hyperfocal
    distance follows it (f/2 at 50 mm with the 43.27 mm diagonal)."""
    hyperfocal, blende = boxes["Hyp. Entf. in Metern, hyperfokale Distanz"], boxes["Blende"]
    before = text_of(hyperfocal)
    Atspi.EditableText.set_text_contents(hyperfocal, "999 TYPED INTO RESULT")
    wait_for(lambda: False, timeout=1)  # the moment a wrong text would show
    shown = text_of(hyperfocal)
    print(f"accessible write into the hyperfocal distance: it shows {shown!r}")
    s.check(shown == before, f"the result box shows {shown!r} instead of {before!r}")
    Atspi.EditableText.set_text_contents(blende, "2")
    wait_for(lambda: text_of(hyperfocal) == "43.383")
    shown = (text_of(blende), text_of(hyperfocal))
    print(f"accessible write of 2 into Blende: Blende {shown[0]!r}, hyperfocal {shown[1]!r}")
    s.check(shown == ("2", "43.383"), "expected Blende '2' and the hyperfocal distance '43.383', "
                                      f"got {shown}")


def check_text_places(s, boxes):
    """Each value lies where its box draws it: inside the box, centred in its
    height. A screen reader's review reads a text on the line its extents
    give it, beside the box's label."""
    for name, box in sorted(boxes.items()):
        if not text_of(box):
            continue
        frame = Atspi.Component.get_extents(box, Atspi.CoordType.SCREEN)
        first = Atspi.Text.get_character_extents(box, 0, Atspi.CoordType.SCREEN)
        inside = (frame.x <= first.x < frame.x + frame.width and frame.y <= first.y
                  and first.y + first.height <= frame.y + frame.height)
        offset = (2 * first.y + first.height) - (2 * frame.y + frame.height)  # in half pixels
        s.check(inside and abs(offset) <= 2,
                f"box {name!r}: its first character lies at {first.x},{first.y} "
                f"{first.width}x{first.height}, the box at {frame.x},{frame.y} "
                f"{frame.width}x{frame.height} (not centred in it)")


def check_tree(s, app):
    """Prints the accessible tree and checks its boxes and buttons; the boxes
    by their names."""
    boxes, buttons, button_descriptions = {}, [], []
    for depth, node in walk(app):
        role = node.get_role_name()
        states = node.get_state_set()
        flags = [name for name, state in (("enabled", Atspi.StateType.ENABLED),
                                          ("focusable", Atspi.StateType.FOCUSABLE),
                                          ("focused", Atspi.StateType.FOCUSED),
                                          ("read-only", Atspi.StateType.READ_ONLY))
                 if states.contains(state)]
        text = text_of(node) if is_box(node) else None
        description = node.get_description()
        print(f"{'  ' * depth}{role}: {node.get_name()!r}"
              + (f" text={text!r}" if text is not None else "")
              + (f" description={description!r}" if description else "") + f" {flags}")
        if is_box(node):
            boxes[node.get_name()] = node
            read_only = states.contains(Atspi.StateType.READ_ONLY)
            s.check((node.get_name() in RESULTS) == read_only,
                    f"box {node.get_name()!r} is {'' if read_only else 'not '}read-only")
            s.check(node.get_name() not in RESULTS or "focusable" not in flags,
                    f"result box {node.get_name()!r} claims to take the focus")
        elif node.get_role() == BUTTON_ROLE:
            buttons.append(node.get_name())
            if node.get_name() == "Berechnen":
                button_descriptions.append(description)
    for name, text in EXPECTED.items():
        shown = text_of(boxes[name]) if name in boxes else None
        s.check(shown == text, f"box {name!r} shows {shown!r}, expected {text!r}")
    s.check(sorted(buttons) == sorted(BUTTONS), f"buttons {buttons}")
    s.check(set(button_descriptions) == BUTTON_DESCRIPTIONS,
            f"the \"Berechnen\" buttons are described as {button_descriptions}")
    for name, description in DESCRIPTIONS.items():
        shown = boxes[name].get_description() if name in boxes else None
        s.check(shown == description,
                f"box {name!r} is described as {shown!r}, expected {description!r}")
    return boxes


def test(s):
    program = sys.argv[1]
    s.xvfb()
    s.dbus()
    # Bring up the accessibility bus and its registry before the program
    # looks for them.
    Atspi.get_desktop(0).get_child_count()
    proc = s.start([program], env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    app = find_app("Lumivar", proc)
    window = s.window_of(proc) if app is not None else None
    if window is None:
        e2e.fail("the program " + ("did not appear on the accessibility bus" if app is None
                                   else "mapped no window")
                 + (f" (it ended with {proc.returncode}: {s.output_of(proc, 5)})"
                    if not s.running(proc) else f" within {WAIT} s"))
    for args in (["windowfocus", "--sync", window], ["key", "Tab"], ["type", "43.27"],
                 ["key", "Tab", "Tab"], ["type", "50"], ["key", "Tab", "Tab"], ["type", "8"],
                 ["key", "shift+Tab", "shift+Tab", "shift+Tab"], ["type", "5"]):
        s.x("xdotool", *args, check=True)
    # The results show once the events have gone round; wait for the last.
    e2e.wait_until(lambda: shows_expected(app), timeout=WAIT, interval=0.2)

    boxes = check_tree(s, app)
    check_text_places(s, boxes)
    paste_a_result(s, boxes, "Hyp. Entf. in Metern, hyperfokale Distanz",
                   "Objektgröße in Millimetern")
    if not s.failures:
        no_solution(s, boxes)
        accessible_writes(s, boxes)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "AT-SPI check"))
