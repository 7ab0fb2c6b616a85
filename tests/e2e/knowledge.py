# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""What the tests know of the window, read from tests/knowledge/knowledge.json,
the one file the C++ tests read too: where the controls sit, the colours of
the boxes, the fault texts and the standard scenario (the typical event).
Reading it has no other effect.
"""
import json
import os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "knowledge", "knowledge.json")

with open(PATH, encoding="utf-8") as _file:
    _KNOWN = json.load(_file)


def _without_comment(table):
    return {key: value for key, value in table.items() if key != "_comment"}


CAPTION = _KNOWN["window"]["caption"]
WIDTH, HEIGHT = _KNOWN["window"]["width"], _KNOWN["window"]["height"]

# Component name: (left, top, width, height) in client pixels at 96 dots per
# inch; a label has only its corner (width and height 0).
CONTROLS = {name: tuple(values) for name, values in _without_comment(_KNOWN["controls"]).items()}
# The ten boxes, in the order of the table above.
BOXES = {name: area for name, area in CONTROLS.items() if name.startswith("Edit")}
BUTTONS = {name: area for name, area in CONTROLS.items() if name.startswith("Button")}

# Theme ("light", "dark"): colour of the form (clComputed, clNoSolution,
# clWhite, clWindow): (red, green, blue) of a box's background.
COLOURS = {theme: {colour: tuple(rgb) for colour, rgb in colours.items()}
           for theme, colours in _without_comment(_KNOWN["colours"]).items()}

# Fault kind (InvalidOperation, DivisionByZero, Overflow, PowOverflow): its
# German message; FAULT_CAPTION the error box's caption.
_faults = _without_comment(_KNOWN["faults"])
FAULT_CAPTION = _faults.pop("caption")
FAULTS = _faults

# The standard scenario: steps (dicts with box and text, and for a preset the
# menu item, its format and entry), then what each box shows in which colour
# (box: (text, colour)) and the label that is bold.
TYPICAL_EVENT = _KNOWN["typicalEvent"]["steps"]
TYPICAL_EVENT_SHOWS = {box: tuple(shown) for box, shown in
                       _without_comment(_KNOWN["typicalEvent"]["shows"]).items()}
TYPICAL_EVENT_BOLD = _KNOWN["typicalEvent"]["bold"]


def centre(name):
    """The middle of a control, in client pixels."""
    left, top, width, height = CONTROLS[name]
    return left + width // 2, top + height // 2
