#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""A monkey at the built program on a private X server:

    monkey_e2e.py PROGRAM [ACTIONS]

xdotool sends ACTIONS (default 250) random key presses, texts, clicks,
copies and pastes (clipboard and middle button) and preset menu choices to
the window, while a background thread answers every error box (a dialog
window of the process captioned Lumivar/lumivar) with Return, Escape or
Space. The language button is never clicked, and Space is never pressed in
the window (on the focused language button it would restart the program).
Every 50 actions and at the end: the process still runs and its window is
mapped at 530 x 239. At the end the program comes to rest (no CPU time and
no window but its own for 1.5 s, the boxes still answered meanwhile), no
error box or menu is left, and closing the window as a window manager does
ends the process with exit code 0. The X server does not repeat held keys.

Seeded: the seed is printed and LUMIVAR_MONKEY_SEED (or LUMIVAR_SEED) repeats
the actions; unset, the seed is a fixed one, LUMIVAR_SEED=random asks for a
random run.
A wall-clock cap stops the actions early (a safety stop, not a check).
"""
import collections
import os
import random
import shutil
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402
import knowledge  # noqa: E402

CAP_SECONDS = 25
QUIET_S = 1.5  # idle and showing only its window this long: the program is at rest
FIXED_SEED = 20270104  # the seed of every run unless LUMIVAR_SEED or LUMIVAR_MONKEY_SEED says

# Where things are in the window (its fixed layout): left, top, width, height.
INPUT_BOXES = tuple(knowledge.CONTROLS[name] for name in (
    "EditObjektGroesse", "EditBildGroesse", "EditDistanz", "EditBrennweite", "EditVergrFaktor",
    "EditBlende"))
# Berechnen, Berechnen, Neustart: not the language button
BUTTONS = tuple(knowledge.CONTROLS[name] for name in (
    "ButtonRechneDistanz", "ButtonRechneVergr", "ButtonNeustart"))
LANGUAGE_BUTTON = knowledge.CONTROLS["ButtonLanguage"]
KEYS = ("BackSpace BackSpace Delete Delete Left Right Home End shift+Left shift+Home Tab Tab "
        "shift+ISO_Left_Tab ctrl+a ctrl+z ctrl+shift+z ctrl+y ctrl+c ctrl+x ctrl+v shift+Insert "
        "ctrl+BackSpace Return KP_Enter Escape Up Down").split()
TOKENS = ("0 1 2 5 7 9 00 12 3.5 . , e E + - e+ e- INF NAN +INF -INF +NAN -NAN 1e400 1e160 1e306 "
          "-1 x 50 8 36").split()
MENU_KEYS = "Down Down Down Up Right Right Left Return Escape".split()
ANSWERS = ("Return", "Escape", "space")


class Monkey:
    def __init__(self, s, program, seed):
        self.s = s
        self.seed = seed
        self.rng = random.Random(seed)
        self.log = collections.deque(maxlen=20)
        self.proc = s.start([program])
        self.main = None
        self.boxes_seen = []
        self.answers = 0
        self.stop_answering = threading.Event()
        self.answerer = None

    def fail(self, message):
        if self.log:
            print("last actions:\n" + "\n".join(f"  {entry}" for entry in self.log), file=sys.stderr)
        e2e.fail(f"{message} (seed {self.seed})")

    def xdo(self, *args):
        return self.s.x("xdotool", *args)

    def click(self, x, y, *button_then):
        """Moves to x, y in the window and clicks (button 1 unless given), then
        whatever xdotool commands follow."""
        self.xdo("mousemove", "--window", str(self.main), str(x), str(y),
                 "click", "--delay", "0", *(button_then or ("1",)))

    def boxes(self):
        """The error boxes of the process now on screen: its dialog windows."""
        return [w for w in self.s.find_windows(pid=self.proc.pid, name="[Ll]umivar")
                if w != self.main and "_NET_WM_WINDOW_TYPE_DIALOG"
                in self.s.x("xprop", "-id", str(w), "_NET_WM_WINDOW_TYPE")]

    def others(self):
        """The program's windows on screen other than its main window (error
        boxes, menus)."""
        s = self.s
        return [w for w in s.find_windows(pid=self.proc.pid)
                if w != self.main and s.x("xprop", "-id", str(w), "_NET_WM_PID").split()[-1:]
                == [str(self.proc.pid)]]

    def describe(self, window):
        """A window's id, type and name, for a failure message."""
        kind = self.s.x("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE").rpartition("_TYPE_")[2]
        name = self.s.x("xdotool", "getwindowname", str(window)).strip()
        return f"{window} ({kind.strip() or 'no type'}, {name!r})"

    def cpu_ticks(self):
        """The CPU time the program has used, in clock ticks (0 once it is gone)."""
        try:
            with open(f"/proc/{self.proc.pid}/stat", encoding="ascii") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            return 0
        return int(fields[11]) + int(fields[12])  # utime, stime

    def settled(self):
        """True once the program has used no CPU time and shown no window but
        its main one for QUIET_S seconds in a row; False if that does not
        happen within twice the e2e wait."""
        end = time.monotonic() + 2 * e2e.WAIT_S
        quiet_since, ticks = time.monotonic(), self.cpu_ticks()
        while time.monotonic() < end:
            time.sleep(0.1)
            now, seen = self.cpu_ticks(), self.others()
            if seen or now != ticks:
                quiet_since, ticks = time.monotonic(), now
            elif time.monotonic() - quiet_since >= QUIET_S:
                return True
        return False

    def answer_boxes(self):
        """Answers every error box that shows, each try with the next of three keys."""
        while not self.stop_answering.is_set() and self.s.running(self.proc):
            for box in self.boxes():
                if box not in self.boxes_seen:
                    self.boxes_seen.append(box)
                key = ANSWERS[self.answers % 3]
                self.xdo("key", "--window", str(box), key)
                # xdotool presses through XTEST when the box has the focus;
                # when the press closes the box, it sends the release to the
                # box's window, gone by then, and the key stays down in the
                # server. Its release through XTEST (nothing if it is up)
                # lets go of it.
                self.xdo("keyup", key)
                self.answers += 1
            time.sleep(0.05)

    def check_window(self):
        if not self.s.running(self.proc):
            self.fail(f"the program ended ({self.s.output_of(self.proc, 3)})")
        info = self.s.window_info(self.main)
        if not info:
            self.fail("the window is gone")
        if info.get("Width") != str(knowledge.WIDTH):
            self.fail(f"window width: {info.get('Width')}")
        if info.get("Height") != str(knowledge.HEIGHT):
            self.fail(f"window height: {info.get('Height')}")
        if info.get("Map State") != "IsViewable":
            self.fail("the window is no longer mapped")

    def point_in_box(self, box):
        """A point inside the box (left, top, width, height), 2 pixels off its edges."""
        left, top, width, height = box
        return left + 2 + self.rng.randrange(width - 4), top + 2 + self.rng.randrange(height - 4)

    def keep_focus(self):
        """Keys go to the window unless an error box holds the focus."""
        if self.xdo("getwindowfocus").strip() != str(self.main) and not self.boxes():
            self.xdo("windowfocus", str(self.main))

    def act(self):
        """One random action; returns its kind."""
        rng = self.rng
        kind = rng.randrange(100)
        if kind < 22:
            text = "".join(rng.choice(TOKENS) for _ in range(1 + rng.randrange(3)))
            self.log.append(f"type {text}")
            self.keep_focus()
            self.xdo("type", "--delay", "1", "--", text)
            return "type"
        if kind < 44:
            key = rng.choice(KEYS)
            self.log.append(f"key {key}")
            self.keep_focus()
            self.xdo("key", "--delay", "1", key)
            return "key"
        if kind < 58:
            # A left click anywhere but on the language button (or within 4
            # pixels of it).
            left, top, width, height = LANGUAGE_BUTTON
            while True:
                x, y = rng.randrange(knowledge.WIDTH), rng.randrange(knowledge.HEIGHT)
                if not (left - 4 <= x < left + width + 5 and top - 4 <= y < top + height + 5):
                    break
            self.log.append(f"click {x} {y}")
            self.click(x, y)
            return "click"
        if kind < 66:
            bx, by, bw, bh = rng.choice(BUTTONS)
            self.log.append(f"button at {bx} {by}")
            self.click(bx + bw // 2, by + bh // 2)
            return "button"
        if kind < 80:
            # Copy from one box, paste into another: the clipboard, or the
            # selection with the middle button.
            fx, fy = self.point_in_box(rng.choice(INPUT_BOXES))
            px, py = self.point_in_box(rng.choice(INPUT_BOXES))
            if rng.randrange(3):
                paste = ["ctrl+a", "ctrl+v"] if rng.randrange(2) else ["ctrl+v"]
                self.log.append(f"copy at {fx} {fy}, paste at {px} {py}: {' '.join(paste)}")
                self.click(fx, fy, 1, "key", "--delay", "1", "ctrl+a", "ctrl+c",
                           "mousemove", "--window", str(self.main), str(px), str(py),
                           "click", "--delay", "0", "1", "key", "--delay", "1", *paste)
            else:
                self.log.append(f"select at {fx} {fy}, middle click at {px} {py}")
                self.click(fx, fy, "--repeat", "2", "1",
                           "mousemove", "--window", str(self.main), str(px), str(py),
                           "click", "--delay", "0", "2")
            return "paste"
        # The preset menu of the image-size box (or now and then the edit menu
        # of another box): wander with keys, perhaps choose, Escape.
        if rng.randrange(5):
            x, y = self.point_in_box(knowledge.CONTROLS["EditBildGroesse"])
            what = "preset menu"
        else:
            x, y = self.point_in_box(rng.choice(INPUT_BOXES))
            what = "context menu"
        path = [rng.choice(MENU_KEYS) for _ in range(1 + rng.randrange(8))]
        self.log.append(f"{what} at {x} {y}: {' '.join(path)}")
        self.click(x, y, 3)
        time.sleep(0.05)  # the menu opens and grabs the keyboard
        self.xdo("key", "--delay", "5", *path, "Escape", "Escape")
        return "menu"

    def run(self, actions):
        s = self.s
        self.main = s.window_of(self.proc)
        if self.main is None:
            if s.running(self.proc):
                self.fail("the program mapped no window within a minute")
            self.fail(f"the program ended without a window ({s.output_of(self.proc, 3)})")
        self.answerer = threading.Thread(target=self.answer_boxes, daemon=True)
        self.answerer.start()
        try:
            return self.play(actions)
        finally:
            self.stop_answering.set()
            self.answerer.join(timeout=e2e.WAIT_S)

    def play(self, actions):
        s = self.s
        # One fault for certain before the monkey starts: a distance and a
        # focal length, then the focal length "+NAN".
        self.click(380, 34, 1, "key", "--delay", "1", "ctrl+a", "type", "--", "5")
        self.click(380, 66, 1, "key", "--delay", "1", "ctrl+a", "type", "--", "50")
        self.xdo("key", "--delay", "1", "ctrl+a", "type", "--", "+NAN")
        e2e.wait_until(lambda: self.boxes_seen and not self.boxes())
        if not self.boxes_seen:
            self.fail("a NaN focal length showed no error box")
        if self.boxes():
            self.fail("the error box of a NaN focal length was not dismissed")

        done_by_kind = collections.Counter()
        started = time.monotonic()
        count = 0
        while count < actions:
            if time.monotonic() - started > CAP_SECONDS:
                print(f"wall-clock cap reached after {count} of {actions} actions")
                break
            done_by_kind[self.act()] += 1
            if count % 50 == 49:
                self.check_window()
            count += 1
        elapsed = time.monotonic() - started
        self.log.append("end of actions")

        # Whatever menu is still open closes with Escape; the thread answers
        # the boxes still on screen. On a busy machine the program may still
        # be working through the last keys and show a box only now, so the
        # thread answers on until the program has been idle with nothing
        # but its window shown for a while.
        self.xdo("key", "Escape", "Escape")
        settled = self.settled()
        self.stop_answering.set()
        self.answerer.join(timeout=e2e.WAIT_S)
        self.check_window()
        others = self.others()
        if others:
            self.fail("windows of the program still shown: "
                      + ", ".join(self.describe(w) for w in others))
        if not settled:
            self.fail("the program did not come to rest (it kept using the CPU)")

        # Closing the window ends the process with exit code 0.
        s.close_window(self.main)
        code = s.exit_code(self.proc)
        if code is None:
            self.fail("the program still runs a minute after its window was closed")
        if code != 0:
            self.fail(f"exit code {code} after closing the window")
        kinds = " ".join(f"{kind} {n}" for kind, n in sorted(done_by_kind.items()))
        return (f"seed {self.seed}, {count} actions in {elapsed:.0f} s: {kinds}; "
                f"error boxes {len(self.boxes_seen)}, keys to boxes {self.answers}")


def test(s):
    seed = e2e.seed(e2e.seed(FIXED_SEED), "LUMIVAR_MONKEY_SEED")
    print(f"monkey seed {seed} (LUMIVAR_MONKEY_SEED={seed} repeats this run)", flush=True)
    for tool in ("xdotool", "xwininfo", "xprop"):
        if not shutil.which(tool):
            e2e.fail(f"{tool} is missing (seed {seed})")
    # A key left down must not repeat into the window: Space on the language
    # button would restart the program.
    s.xvfb(autorepeat=False)
    actions = int(sys.argv[2]) if len(sys.argv) > 2 else 250
    return Monkey(s, sys.argv[1], seed).run(actions)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "monkey end to end"))
