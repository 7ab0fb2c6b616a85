#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Makes the pictures of the photographer's guide from the real program.

    make-pictures.py PROGRAM --write [--qt-version V] [--session S]          # renew docs/pictures/ and docs/screenshot.png
    make-pictures.py PROGRAM --check OUTDIR [--qt-version V] [--session S]   # make them into OUTDIR and compare

Each picture is one worked task: the program is started with a clean
environment under an X server, the task's values are typed (or picked from the
preset menu) with xdotool, and the window is taken with ImageMagick's import.
Before a picture is taken, the texts of all ten boxes are read over AT-SPI and
must be exactly the ones listed here, the numbers the guide quotes; the
background of every box is read from the picture and must be the colour
listed (white typed, light green derived, light red no solution).

The English guide (docs/guide.md) shows the English window, the German one
(docs/guide.de.md) the same tasks in the German window (docs/pictures/de/).

--check also compares each new picture with the one in docs/ (Qt versions
anti-alias text slightly differently, so a few pixels may differ), checks
that both guides still quote every number shown, and that every screenshot
of the AppStream metainfo is one of these pictures, with its true size. The
pictures are compared only on the Qt version they were made with (--write
keeps it in docs/pictures/qt-version; --qt-version names the program's): other
versions place a menu a pixel apart, and there the boxes' texts, colours and
bold labels are still checked.

With --session (the built lumivar-session) the guides' tables of
docs/accuracy.py are renewed (--write) or checked (--check) too.

The script starts its own Xvfb (through tests/e2e/lumivar_e2e.py) and its own
D-Bus session bus, for AT-SPI, and ends them when it is done. Needs Xvfb,
xdotool, ImageMagick, dbus-daemon, python3-gi and gir1.2-atspi-2.0.
"""
import argparse
import ctypes
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import lumivar_e2e as e2e  # noqa: E402
import knowledge  # noqa: E402
import accuracy  # noqa: E402
from lumivar_e2e import Failure, fail, wait_until  # noqa: E402

PROG = os.path.basename(sys.argv[0])
WAIT = e2e.WAIT_S  # seconds to wait for a window, a text or a process

# Where the boxes sit in the window (left, top; all are of one size), the two
# labels that turn bold (by the box whose value they mark as derived) and the
# background colours of the light desktop: what the tests know
# (tests/knowledge/knowledge.json).
BOXES = {name: (left, top) for name, (left, top, _, _) in knowledge.BOXES.items()}
BOX_WIDTH, BOX_HEIGHT = knowledge.BOXES["EditDistanz"][2:]
BOLD_LABELS = {"EditDistanz": knowledge.CONTROLS["LabelDistanz"][:2],
               "EditVergrFaktor": knowledge.CONTROLS["LabelFaktor"][:2]}
COLOURS = {"white": knowledge.COLOURS["light"]["clWhite"],
           "green": knowledge.COLOURS["light"]["clComputed"],
           "red": knowledge.COLOURS["light"]["clNoSolution"]}

# The preset menu, top to bottom, and each format's three entries.
FORMATS = ["1/2,3\"", "1/1,8 \"", "1/1,7 \"", "Samsung A55", "Nikon-1",
           "(Micro) Four Thirds", "APS (Nikon)", "Kleinbild"]
DIMENSIONS = ["Breite", "Höhe", "Diagonale"]

ENGLISH = "en_US.UTF-8"
GERMAN = "C.UTF-8"


class Picture:
    """A worked task: what is typed, what the boxes then show, in which colour.

    Without a name it is a reading: its steps are done and checked, and no
    picture is taken.
    """

    def __init__(self, name, lang, steps, shows=None, colours=None, bold=None):
        self.name, self.lang, self.steps, self.bold = name, lang, steps, bold
        self.shows = {box: (shows or {}).get(box, "") for box in BOXES}
        self.colours = {box: (colours or {}).get(box, "white") for box in BOXES}

    def quoted(self):
        """Every text this task expects a box to show."""
        texts = [t for step in self.steps if step[0] == "expect" for t in step[1].values()]
        return texts + (list(self.shows.values()) if self.name else [])


# Steps: ("type", BOX, TEXT) replaces the box's text by typing; ("clear", BOX)
# empties it; ("preset", FORMAT, DIMENSION) picks from the image-size box's
# menu with the keyboard; ("menu", FORMAT, DIMENSION) walks the menu to that
# entry and leaves it open;
# ("expect", {BOX: TEXT}) waits until the boxes show these texts.
LANDSCAPE_STEPS = [("preset", "Kleinbild", "Diagonale"), ("type", "EditBrennweite", "50"),
                   ("type", "EditBlende", "8"), ("type", "EditDistanz", "11")]
LANDSCAPE_SHOWS = {"EditBildGroesse": "43.27", "EditBildwinkel": "46.80",
                   "EditHyperfokaleDistanz": "10.883", "EditMinDistanz": "5.483",
                   "EditDistanz": "11", "EditBrennweite": "50", "EditVergrFaktor": "218.00",
                   "EditBlende": "8", "EditMaxDistanz": "∞"}
LANDSCAPE_COLOURS = {"EditBildwinkel": "green", "EditHyperfokaleDistanz": "green",
                     "EditMinDistanz": "green", "EditMaxDistanz": "green",
                     "EditVergrFaktor": "green"}
LANDSCAPE = (LANDSCAPE_STEPS, LANDSCAPE_SHOWS, LANDSCAPE_COLOURS, "EditVergrFaktor")

PORTRAIT_STEPS = [("type", "EditObjektGroesse", "1800"), ("preset", "APS (Nikon)", "Breite"),
                  ("type", "EditBrennweite", "85"), ("type", "EditBlende", "2.8")]
PHONE_STEPS = [("preset", "1/2,3\"", "Diagonale"), ("type", "EditBrennweite", "4.3"),
               ("type", "EditBlende", "1.8"), ("type", "EditDistanz", "1")]

PICTURES = [
    Picture("landscape", ENGLISH, *LANDSCAPE),
    Picture("portrait", ENGLISH, PORTRAIT_STEPS,
            {"EditObjektGroesse": "1800", "EditBildGroesse": "23.6", "EditBildwinkel": "15.81",
             "EditHyperfokaleDistanz": "164.091", "EditMinDistanz": "6.398",
             "EditDistanz": "6.654", "EditBrennweite": "85", "EditVergrFaktor": "76.27",
             "EditBlende": "2.8", "EditMaxDistanz": "6.931"},
            {"EditBildwinkel": "green", "EditHyperfokaleDistanz": "green",
             "EditMinDistanz": "green", "EditMaxDistanz": "green", "EditDistanz": "green",
             "EditVergrFaktor": "green"}, "EditDistanz"),
    Picture("macro", ENGLISH,
            [("type", "EditBildGroesse", "36"), ("type", "EditBrennweite", "100"),
             ("type", "EditVergrFaktor", "1"), ("type", "EditBlende", "11")],
            {"EditBildGroesse": "36", "EditBildwinkel": "20.41",
             "EditHyperfokaleDistanz": "37.979", "EditMinDistanz": "0.397",
             "EditDistanz": "0.400", "EditBrennweite": "100", "EditVergrFaktor": "1",
             "EditBlende": "11", "EditMaxDistanz": "0.403"},
            {"EditBildwinkel": "green", "EditHyperfokaleDistanz": "green",
             "EditMinDistanz": "green", "EditMaxDistanz": "green", "EditDistanz": "green"},
            "EditDistanz"),
    # Too close, with an aperture: the depth of field still shows on green.
    Picture("too-close", ENGLISH,
            [("type", "EditBildGroesse", "36"), ("type", "EditBrennweite", "100"),
             ("type", "EditBlende", "8"), ("type", "EditDistanz", "0.3")],
            {"EditBildGroesse": "36", "EditBildwinkel": "20.41",
             "EditHyperfokaleDistanz": "52.183", "EditMinDistanz": "0.299",
             "EditDistanz": "0.3", "EditBrennweite": "100", "EditBlende": "8",
             "EditMaxDistanz": "0.301"},
            {"EditBildwinkel": "green", "EditHyperfokaleDistanz": "green",
             "EditMinDistanz": "green", "EditMaxDistanz": "green", "EditVergrFaktor": "red"},
            "EditVergrFaktor"),
    Picture("phone", ENGLISH, PHONE_STEPS,
            {"EditBildGroesse": "7.7", "EditBildwinkel": "83.68",
             "EditHyperfokaleDistanz": "2.005", "EditMinDistanz": "0.668",
             "EditDistanz": "1", "EditBrennweite": "4.3", "EditVergrFaktor": "230.55",
             "EditBlende": "1.8", "EditMaxDistanz": "1.986"},
            {"EditBildwinkel": "green", "EditHyperfokaleDistanz": "green",
             "EditMinDistanz": "green", "EditMaxDistanz": "green", "EditVergrFaktor": "green"},
            "EditVergrFaktor"),
    # The menu of the phone task; its entries cover some boxes, whose colours
    # are then not looked at.
    Picture("presets", ENGLISH, [("menu", "1/2,3\"", "Diagonale")]),
    # The README's and the language section's picture: the same landscape in
    # the German window, which is what a German or C locale starts with. The
    # German guide takes it for its landscape task.
    Picture("screenshot", GERMAN, *LANDSCAPE),
    # Further numbers the guide quotes.
    Picture(None, ENGLISH, LANDSCAPE_STEPS + [
        ("type", "EditDistanz", "10.883"), ("expect", {"EditMaxDistanz": "2362.175"}),
        ("type", "EditDistanz", "10.933"), ("expect", {"EditMaxDistanz": "845401.855"}),
        ("type", "EditDistanz", "10.934"), ("expect", {"EditMaxDistanz": "∞"}),
        ("type", "EditDistanz", "3"),
        ("expect", {"EditMinDistanz": "2.360", "EditMaxDistanz": "4.116"})]),
    Picture(None, ENGLISH, PORTRAIT_STEPS + [
        ("type", "EditBrennweite", "135"), ("expect", {"EditDistanz": "10.568"})]),
    Picture(None, ENGLISH, PORTRAIT_STEPS + [
        ("type", "EditDistanz", "5"),
        ("expect", {"EditVergrFaktor": "56.81", "EditBildGroesse": "31.68"})]),
    Picture(None, ENGLISH, PORTRAIT_STEPS + [
        ("clear", "EditObjektGroesse"), ("type", "EditDistanz", "5"),
        ("expect", {"EditBildGroesse": "23.6", "EditMinDistanz": "4.855",
                    "EditMaxDistanz": "5.154"})]),
    Picture(None, ENGLISH, [
        ("type", "EditBrennweite", "85"), ("type", "EditBlende", "2.8"),
        ("preset", "APS (Nikon)", "Höhe"), ("expect", {"EditHyperfokaleDistanz": "245.056"}),
        ("preset", "APS (Nikon)", "Breite"), ("expect", {"EditHyperfokaleDistanz": "164.091"}),
        ("preset", "APS (Nikon)", "Diagonale"),
        ("expect", {"EditHyperfokaleDistanz": "136.371"}),
        ("type", "EditBlende", "2,8"), ("expect", {"EditHyperfokaleDistanz": "190.886"}),
        ("type", "EditDistanz", "30cm"),
        ("expect", {"EditMinDistanz": "25.935", "EditMaxDistanz": "35.575"})]),
    Picture(None, ENGLISH, PHONE_STEPS + [
        ("type", "EditDistanz", "2.1"),
        ("expect", {"EditMinDistanz": "1.027", "EditMaxDistanz": "∞"})]),
    # The traps: "f/11" reads as nothing and the f/8 results stay; "1:2" reads as 1;
    # the hyperfocal distance typed as the distance is not "∞".
    Picture(None, ENGLISH, LANDSCAPE_STEPS + [
        ("type", "EditBlende", "f/11"),
        ("expect", {"EditHyperfokaleDistanz": "10.883", "EditMinDistanz": "5.483"}),
        ("type", "EditBlende", "11"),
        ("expect", {"EditHyperfokaleDistanz": "7.929", "EditMinDistanz": "4.620"}),
        ("type", "EditBlende", "8"), ("type", "EditDistanz", "10.883"),
        ("expect", {"EditMinDistanz": "5.454", "EditMaxDistanz": "2362.175"})]),
    Picture(None, ENGLISH, [
        ("type", "EditBrennweite", "100"), ("type", "EditVergrFaktor", "1:2"),
        ("expect", {"EditDistanz": "0.400"}),
        ("type", "EditVergrFaktor", "2"), ("expect", {"EditDistanz": "0.450"})]),
    # The portrait's steps in the other order: the derived image size stays
    # until the preset is chosen again.
    Picture(None, ENGLISH, PORTRAIT_STEPS + [
        ("type", "EditDistanz", "5"), ("clear", "EditObjektGroesse"),
        ("expect", {"EditBildGroesse": "31.68", "EditMinDistanz": "4.807",
                    "EditMaxDistanz": "5.209"}),
        ("preset", "APS (Nikon)", "Breite"),
        ("expect", {"EditBildGroesse": "23.6", "EditMinDistanz": "4.855",
                    "EditMaxDistanz": "5.154"})]),
    # The recipes: the focal length that fills the frame, a circle of
    # confusion half as large, the Samsung A55 diagonal.
    Picture(None, ENGLISH, [
        ("type", "EditObjektGroesse", "30000"), ("preset", "Kleinbild", "Höhe"),
        ("type", "EditBrennweite", "80"),
        ("expect", {"EditDistanz": "100.160", "EditVergrFaktor": "1250.00"})]),
    Picture(None, ENGLISH, [
        ("preset", "Kleinbild", "Diagonale"), ("type", "EditBrennweite", "50"),
        ("type", "EditBlende", "4"), ("type", "EditDistanz", "3"),
        ("expect", {"EditHyperfokaleDistanz": "21.716", "EditMinDistanz": "2.641",
                    "EditMaxDistanz": "3.472"})]),
    Picture(None, ENGLISH, [
        ("preset", "Samsung A55", "Diagonale"), ("type", "EditBrennweite", "5.6"),
        ("type", "EditBlende", "1.8"), ("expect", {"EditHyperfokaleDistanz": "2.588"}),
        ("type", "EditBildGroesse", "10.20"), ("expect", {"EditHyperfokaleDistanz": "2.568"})]),
]
# The German guide's pictures: the same tasks in the German window (its
# landscape is the screenshot above).
PICTURES += [Picture("de/" + p.name, GERMAN, p.steps, p.shows, p.colours, p.bold)
             for p in PICTURES if p.name and p.lang == ENGLISH and p.name != "landscape"]
GUIDES = {ENGLISH: "guide.md", GERMAN: "guide.de.md"}


def committed_path(picture):
    """The committed picture of a task, relative to docs/."""
    return "screenshot.png" if picture.name == "screenshot" else f"pictures/{picture.name}.png"


# A new picture may differ from the committed one in this many pixels, after
# both are blurred by BLUR and by more than FUZZ each: Qt versions anti-alias
# text slightly differently, and the blur makes that count for nothing (text
# resampled to twice the size and back differs in no pixel then, and in about
# 670 without the blur). A label turned bold differs in about 230 pixels,
# another number in a box in about 100, a box in another colour in about 2400;
# texts, colours and the bold label are checked by themselves as well.
BLUR = "0x1"
FUZZ = "15%"
MAX_DIFFERENT_PIXELS = 200


def run(*args):
    """Runs a tool that needs no display (ImageMagick on files); its standard output."""
    done = subprocess.run(list(args), capture_output=True, text=True, timeout=WAIT)
    if done.returncode != 0:
        fail(f"{' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


class Window:
    """One instance of the program, started clean, with its window and accessible tree."""

    def __init__(self, session, program, lang):
        from gi.repository import Atspi
        self.atspi, self.session = Atspi, session
        self.proc = session.start([program], env={"LANG": lang, "QT_QPA_PLATFORM": "xcb",
                                                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.id = session.window_of(self.proc)
        if not self.id:
            fail("the program mapped no window " + self._ended())
        self.app = wait_until(self._app)
        if not self.app:
            fail("the program did not appear on the accessibility bus " + self._ended())
        self.boxes, self.labels = self._find_boxes()
        # Both labels start plain: their widths then are the plain ones.
        self.plain_widths = self.label_widths()

    def _ended(self):
        if self.session.running(self.proc):
            return f"within {WAIT} s"
        return (f"(it ended with {self.proc.returncode}: "
                f"{self.session.output_of(self.proc, 5)!r})")

    def _app(self):
        desktop = self.atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.proc.pid:
                return app
        return None

    def _find_boxes(self):
        """The ten boxes' accessible objects, told apart by where they sit in the window."""
        if self.app.get_child_count() < 1 or self.app.get_child_at_index(0) is None:
            fail("the program shows no window over AT-SPI")
        # The window itself: its role is "filler" or "frame", by Qt version.
        window = self.app.get_child_at_index(0)
        screen = self.atspi.CoordType.SCREEN
        origin = self.atspi.Component.get_extents(window, screen)
        boxes, labels, stack = {}, {}, [window]
        while stack:
            node = stack.pop()
            found, places = {"text": (boxes, BOXES),
                             "label": (labels, BOLD_LABELS)}.get(node.get_role_name(), ({}, {}))
            e = self.atspi.Component.get_extents(node, screen)
            for box, place in places.items():
                if (e.x - origin.x, e.y - origin.y) == place:
                    found[box] = node
            stack.extend(c for c in (node.get_child_at_index(i)
                                     for i in range(node.get_child_count())) if c is not None)
        if len(boxes) != len(BOXES) or len(labels) != len(BOLD_LABELS):
            fail(f"found only {sorted(boxes)} and the labels of {sorted(labels)} over AT-SPI")
        return boxes, labels

    def label_widths(self):
        screen = self.atspi.CoordType.SCREEN
        return {box: self.atspi.Component.get_extents(label, screen).width
                for box, label in self.labels.items()}

    def bold_labels(self):
        """The boxes whose label is bold now: a label sizes itself to its caption,
        and a bold caption is wider."""
        widths = self.label_widths()
        return [box for box in BOLD_LABELS if widths[box] > self.plain_widths[box]]

    def texts(self):
        text = self.atspi.Text
        return {box: text.get_text(node, 0, text.get_character_count(node))
                for box, node in self.boxes.items()}

    def wait_shown(self, texts, bold=...):
        """Waits until the boxes named in TEXTS show their texts and, unless BOLD
        is left out, the label of BOLD (a box, or None) is the one bold label."""
        def wrong():
            shown = self.texts()
            faults = {box: (shown[box], text) for box, text in texts.items()
                      if shown[box] != text}
            if bold is not ...:
                labels = self.bold_labels()
                if labels != ([bold] if bold else []):
                    faults["bold label"] = (labels, bold)
            return faults
        wait_until(lambda: not wrong() or not self.session.running(self.proc))
        faults = wrong()
        if faults:
            fail(f"(shown, expected): {faults!r} {self._ended()}")

    def xdotool(self, *args):
        self.session.x("xdotool", *[str(a) for a in args], check=True)

    def click_box(self, box):
        left, top = BOXES[box]
        self.xdotool("mousemove", "--window", self.id, left + BOX_WIDTH // 2,
                     top + BOX_HEIGHT // 2, "click", 1)

    def do(self, step):
        if step[0] in ("type", "clear"):
            self.click_box(step[1])
            self.xdotool("key", "ctrl+a")
            if step[0] == "type":
                self.xdotool("type", "--delay", 30, step[2])
            else:
                self.xdotool("key", "BackSpace")
        elif step[0] in ("preset", "menu"):
            _, fmt, dimension = step
            self.click_box("EditBildGroesse")
            # The menu key's menu, walked with the arrow keys: Down selects
            # the first format, Right opens its entries with the first selected.
            self.xdotool("key", "shift+F10")
            self._wait_menus(1)
            self.xdotool("key", "--delay", 60, *(["Down"] * (FORMATS.index(fmt) + 1)), "Right")
            self._wait_menus(2)
            keys = ["Down"] * DIMENSIONS.index(dimension)
            if step[0] == "preset":
                keys.append("Return")
            if keys:
                self.xdotool("key", "--delay", 60, *keys)
            if step[0] == "preset":
                self._wait_menus(0)
        elif step[0] == "expect":
            self.wait_shown(step[1])
        else:
            raise ValueError(step)

    def menus(self):
        """The program's open menus."""
        return [w for w in self.session.find_windows(pid=self.proc.pid) if w != self.id]

    def _wait_menus(self, count):
        """Waits until COUNT menus of the program are mapped."""
        if not wait_until(lambda: len(self.menus()) == count):
            fail(f"the preset menu did not show {count} levels within {WAIT} s")

    def area(self):
        """The part of the screen that the window and its open menus cover, as
        an ImageMagick geometry; the window's top left corner is its origin."""
        boxes = []
        for w in [self.id] + self.menus():
            info = self.session.window_info(w)
            x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
            boxes.append((x, y, x + int(info["Width"]), y + int(info["Height"])))
        left, top = boxes[0][:2]
        right, bottom = max(b[2] for b in boxes), max(b[3] for b in boxes)
        return f"{right - left}x{bottom - top}+{left}+{top}"

    def unfocus(self):
        """Moves the keyboard focus away, so no blinking text cursor is in the picture:
        X's focus goes to no window at all, and the program's window turns inactive."""
        self.xdotool("mousemove", 1000, 760)
        x11 = e2e.x11
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        display = x11.XOpenDisplay(None)
        if not display:
            fail("cannot open the display to move the focus")
        x11.XSetInputFocus(display, 0, 0, 0)  # None, RevertToNone, CurrentTime
        x11.XSync(display, 0)
        x11.XCloseDisplay(display)
        # Until the program has taken it: a busy one still draws its cursor
        # and the focus frame, and two pictures alike would keep them.
        if not wait_until(self._unfocused):
            fail(f"the window still has the focus {WAIT} s after it was taken away {self._ended()}")

    def _unfocused(self):
        """Whether the window is shown, not active, and no box has the focus
        (a reply that failed tells nothing, an empty set of states)."""
        state = self.atspi.StateType
        window = self.app.get_child_at_index(0)
        states = window.get_state_set() if window is not None else None
        return (states is not None and states.contains(state.SHOWING)
                and not states.contains(state.ACTIVE)
                and not any(box.get_state_set().contains(state.FOCUSED)
                            for box in self.boxes.values()))

    def close(self):
        self.session.close_window(self.id)
        code = self.session.exit_code(self.proc)
        if code != 0:
            fail(f"the program ended with {code} after its window was closed "
                 f"(None: still running after {WAIT} s)")


def pixel(png, x, y):
    """The colour of one pixel of a picture, as (red, green, blue)."""
    text = run("convert", png, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
               f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:")
    return tuple(int(v) for v in text.split(","))


def different_pixels(a, b, tolerant=False):
    """How many pixels of two equally sized pictures differ. Tolerant: after a
    slight blur, by more than FUZZ, so that anti-aliasing counts for nothing."""
    if tolerant:
        blurred = []
        for picture in (a, b):
            blurred.append(picture + ".blurred.png")
            run("convert", picture, "-blur", BLUR, blurred[-1])
        a, b = blurred
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", FUZZ if tolerant else "0",
                           a, b, "null:"], capture_output=True, text=True, timeout=WAIT)
    if tolerant:
        for picture in (a, b):
            os.remove(picture)
    if done.returncode > 1:
        fail(f"compare {a} {b}: {done.stderr.strip()}")
    return int(float(done.stderr.split()[0]))


def size_of(png):
    return tuple(int(v) for v in run("identify", "-format", "%w %h", png).split())


def take(window, path):
    """Takes the window once its pixels have settled, as a small PNG."""
    raw = path + ".raw.png"
    previous = None
    end = time.monotonic() + WAIT
    while True:
        if window.menus():
            window.session.x("import", "-window", "root", "-crop", window.area(), "+repage",
                             raw, check=True)
        else:
            window.session.screenshot(window.id, raw)
        if previous is not None and different_pixels(previous, raw) == 0:
            break
        if time.monotonic() > end:
            fail(f"the window kept changing for {WAIT} s")
        previous = path + ".previous.png"
        os.replace(raw, previous)
        time.sleep(0.3)
    # A palette of 256 colours keeps the picture at a third of its size; the
    # 8 bits deep colour tree keeps the boxes' colours exact, only the
    # anti-aliased edges of the text move to the nearest palette colour. No
    # time stamps or other chunks that change from run to run.
    run("convert", raw, "-strip", "+dither", "-treedepth", "8", "-colors", "256",
        "-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time",
        "PNG8:" + path)
    for leftover in (raw, path + ".previous.png"):
        if os.path.exists(leftover):
            os.remove(leftover)


def check_colours(picture, path):
    wrong = []
    for box, (left, top) in BOXES.items():
        # Right of any text, inside the frame.
        shown = pixel(path, left + BOX_WIDTH - 8, top + BOX_HEIGHT // 2)
        want = COLOURS[picture.colours[box]]
        if max(abs(s - w) for s, w in zip(shown, want)) > 8:
            wrong.append(f"{box} is {shown}, expected {picture.colours[box]} {want}")
    if wrong:
        fail("; ".join(wrong))


def make(session, program, picture, path):
    window = Window(session, program, picture.lang)
    try:
        for step in picture.steps:
            window.do(step)
        if picture.name:
            window.wait_shown(picture.shows, picture.bold)
            menu_open = bool(window.menus())
            if not menu_open:  # an open menu would close
                window.unfocus()
            take(window, path)
            if not menu_open:
                check_colours(picture, path)
        window.close()
    finally:
        e2e.stop(window.proc)


def check_guide(pictures, lang):
    """Every number a task's window shows is quoted in the guide of LANG, and
    every picture in its language is shown there (the screenshot in both)."""
    with open(os.path.join(HERE, GUIDES[lang]), encoding="utf-8") as f:
        guide = f.read()
    missing = []
    for picture in pictures:
        if picture.name and picture.lang != lang and picture.name != "screenshot":
            continue
        if picture.name and f"({committed_path(picture)})" not in guide:
            missing.append(f"the picture {committed_path(picture)}")
        for text in picture.quoted():
            if re.search(r"[0-9]", text) and not re.search(rf"(?<![0-9.]){re.escape(text)}"
                                                           r"(?![0-9])", guide):
                missing.append(f"{text} ({picture.name or 'a reading'})")
    return missing


def check_metainfo(pictures):
    """Each screenshot of the metainfo names a picture made here, with its true size."""
    metainfo = os.path.join(ROOT, "data", "org.lumivar.Lumivar.metainfo.xml.in")
    problems = []
    names = {os.path.basename(committed_path(p)): p for p in pictures}
    for image in ElementTree.parse(metainfo).getroot().iter("image"):
        name = image.text.rsplit("/", 1)[-1]
        if name not in names:
            problems.append(f"metainfo screenshot {image.text} is not made by {PROG}")
            continue
        want = size_of(os.path.join(HERE, committed_path(names[name])))
        got = (int(image.get("width")), int(image.get("height")))
        if got != want:
            problems.append(f"metainfo gives {name} the size {got}, the picture is {want}")
    return problems


QT_VERSION_FILE = os.path.join(HERE, "pictures", "qt-version")


def qt_version_of_pictures():
    try:
        with open(QT_VERSION_FILE) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def compare_with_committed(picture, path):
    """What differs between a new picture and the committed one, or None."""
    committed = os.path.join(HERE, committed_path(picture))
    if not os.path.exists(committed):
        return f"no {committed}; run {PROG} --write"
    if size_of(committed) != size_of(path):
        return f"{size_of(path)} pixels, the committed picture {size_of(committed)}"
    differ = different_pixels(committed, path, tolerant=True)
    print(f"  {differ} pixels differ from {committed}")
    if differ > MAX_DIFFERENT_PIXELS:
        return f"{differ} pixels differ from {committed} (at most {MAX_DIFFERENT_PIXELS})"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true", help="renew the pictures in docs/")
    mode.add_argument("--check", metavar="OUTDIR",
                      help="make the pictures into OUTDIR and compare them with docs/")
    parser.add_argument("--qt-version", help="the Qt version the program was built with")
    parser.add_argument("--session", help="the built lumivar-session: also renew or check "
                        "the guides' tables (accuracy.py)")
    parser.add_argument("--only", action="append",
                        help="just this picture, or \"readings\" (repeatable)")
    args = parser.parse_args()
    for tool in ("dbus-daemon", "xdotool", "import", "compare", "convert", "identify"):
        if not shutil.which(tool):
            sys.exit(f"{PROG}: {tool} is missing")

    program = os.path.abspath(args.program)
    pictures = [p for p in PICTURES if not args.only or (p.name or "readings") in args.only]
    out = HERE if args.write else os.path.abspath(args.check)
    failures = []
    made_with = qt_version_of_pictures()
    compare = args.check and (args.qt_version is None or args.qt_version == made_with)
    if args.check and not compare:
        print(f"The pictures were made with Qt {made_with}, the program uses Qt "
              f"{args.qt_version}: pictures not compared pixel by pixel")
    with e2e.Session("pictures") as session:
        session.xvfb()
        session.dbus()
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        # The accessibility bus and its registry, before a program looks for them.
        Atspi.get_desktop(0).get_child_count()
        for var in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):  # LANG alone chooses the language
            session.env.pop(var, None)
        for number, picture in enumerate(pictures):
            label = picture.name or f"reading {number}"
            path = os.path.join(out, committed_path(picture)) if picture.name else None
            if path:
                os.makedirs(os.path.dirname(path), exist_ok=True)
            try:
                make(session, program, picture, path)
            except Failure as failure:
                failures.append(f"{label}: {failure}")
                continue
            if not path:
                print(f"{label}: the boxes showed what the guide quotes")
                continue
            print(f"{label}: {path} ({os.path.getsize(path)} bytes)")
            problem = compare_with_committed(picture, path) if compare else None
            if problem:
                failures.append(f"{label}: {problem}")
    if args.check and not args.only:
        for lang, guide in GUIDES.items():
            failures += [f"{guide} does not quote {m}" for m in check_guide(pictures, lang)]
        failures += check_metainfo(pictures)
    if args.session and not args.only:
        failures += accuracy.run(os.path.abspath(args.session), write=args.write)
    if args.write and args.qt_version and not args.only:
        with open(QT_VERSION_FILE, "w") as f:
            f.write(args.qt_version + "\n")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
