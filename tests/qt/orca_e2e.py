#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""What the screen reader Orca says of the window, in German and in English.

Usage: orca_e2e.py PROGRAM
On a private X server and D-Bus session bus of the end-to-end helper, starts
speech-dispatcher with one output module that writes each text it is given to
a file (no sound device needed), Orca with preferences of its own and its
debug log (each "SPEECH OUTPUT:" line is what it speaks), then the program in
the language under test, and works the window from the keyboard as a blind
user would:

- every Tab and Shift+Tab into a box, empty or filled, speaks the box's name
  with its unit in words, its whole value and its state;
- after a pause, the results that changed are spoken once, the far limit's
  infinity as a word and a ratio without solution as such;
- Ctrl+Shift+R reads the results again;
- flat review (Orca's keypad keys) reads each result with its name and
  value, on one line;
- Orca logs no error for the window's events while it works the window.

Prints what Orca said at each step and exits non-zero on a mismatch.
"""
import fcntl
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

SKIPPED = 77  # CTest's SKIP_RETURN_CODE of this test
LOCK_WAIT = 600  # for the other runs of this test, each about 100 s
WAIT = e2e.WAIT_S  # for each thing Orca must say; a passing step returns at once
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*[\[{]")
# What Orca logs when it cannot handle an event of the program.
ERRORS = ("bad content sent to speak", "ERROR: Could not process")

# Per language: the locale, and what the steps below must make Orca say.
LANGUAGES = {
    "German": {
        "LANG": "de_DE.UTF-8",
        "start": ["Objektgröße in Millimetern", "Eingabe"],
        "image": ["Bildgröße in Millimetern", "Eingabe"],
        "distance": ["Entfernung in Metern", "Eingabe"],
        "focal": ["Brennweite in Millimetern", "Eingabe"],
        "factor": ["Vergrößerung 1 zu", "Eingabe"],
        "blende": ["Blende", "Eingabe"],
        "hyperfocal": ["Hyperfokale Distanz 10,883 Meter"],
        "results": ["Nahgrenze 3,437 Meter", "Ferngrenze 9,171 Meter", "Vergrößerung 97,99"],
        "focal filled": ["Brennweite in Millimetern", "50", "Eingabe"],
        "distance filled": ["Entfernung in Metern", "5", "Eingabe"],
        "factor filled": ["Vergrößerung", "97.99", "berechnet, folgt der Brennweite"],
        "infinity": ["Ferngrenze unendlich"],
        "factor derived": ["Vergrößerung 1 zu", "218.00", "berechnet, folgt der Brennweite"],
        "factor typed": ["Vergrößerung Eingabe"],
        "no solution": ["Vergrößerung keine Lösung"],
        "read results": ["Bildwinkel 46,80 Grad", "Hyperfokale Distanz 10,883 Meter",
                         "Ferngrenze unendlich"],
        "review": ["Entfernung in Metern 11", "Vergrößerung 1 zu 218.00", "Hyp. Entf. in Metern, hyperfokale Distanz 10.883",
                   "Min Entf. in Metern, Nahgrenze der Schärfentiefe 5.483",
                   "Max. Entf. in Metern, Ferngrenze der Schärfentiefe, unendlich"],
    },
    "English": {
        "LANG": "en_US.UTF-8",
        "start": ["Object size in millimetres", "input"],
        "image": ["Image size in millimetres", "input"],
        "distance": ["Distance in metres", "input"],
        "focal": ["Focal len. in millimetres", "input"],
        "factor": ["Repro. ratio 1 to", "input"],
        "blende": ["Aperture", "input"],
        "hyperfocal": ["Hyperfocal distance 10.883 metres"],
        "results": ["Near limit 3.437 metres", "Far limit 9.171 metres",
                    "Reproduction ratio 97.99"],
        "focal filled": ["Focal len. in millimetres", "50", "input"],
        "distance filled": ["Distance in metres", "5", "input"],
        "factor filled": ["Repro. ratio", "97.99", "derived, follows the focal length"],
        "infinity": ["Far limit infinity"],
        "factor derived": ["Repro. ratio 1 to", "218.00", "derived, follows the focal length"],
        "factor typed": ["Reproduction ratio input"],
        "no solution": ["Reproduction ratio no solution"],
        "read results": ["Angle of view 46.80 degrees", "Hyperfocal distance 10.883 metres",
                         "Far limit infinity"],
        "review": ["Distance in metres 11", "Repro. ratio 1 to 218.00", "Hyperfocal in metres, hyperfocal distance 10.883",
                   "Near limit in metres, of the depth of field 5.483",
                   "Far limit in metres, of the depth of field, infinity"],
    },
}


def decode(line):
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("iso-8859-1")


class SpeechDispatcher:
    """speech-dispatcher in the foreground, its one module writing every text
    to a file; Orca finds it at the session's runtime folder."""

    def __init__(self, s):
        self.s = s
        self.file = s.path("speech.txt")
        config = os.path.join(s.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"), exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AddModule "file" "sd_generic" "file.conf"\n'
                    'DefaultModule file\n'
                    # The module plays nothing, but speech-dispatcher opens a
                    # sound device for every module: ALSA's null device.
                    'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        with open(os.path.join(config, "modules", "file.conf"), "w") as f:
            f.write(f'GenericExecuteSynth "echo \\\'$DATA\\\' >> {self.file}"\n'
                    'AddVoice "de" "MALE1" "de"\nAddVoice "en" "MALE1" "en"\n'
                    # Texts reach the command in UTF-8, not ISO 8859-1.
                    'GenericLanguage "de" "de" "utf-8"\nGenericLanguage "en" "en" "utf-8"\n')
        socket = os.path.join(s.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        self.proc = s.start(["speech-dispatcher", "--run-single", "--timeout", "0"],
                            env={"LANG": "C.UTF-8"})
        if not e2e.wait_until(lambda: os.path.exists(socket) or not s.running(self.proc), WAIT) \
                or not s.running(self.proc):
            e2e.fail(f"speech-dispatcher did not start: {s.output_of(self.proc, 5)}")

    def spoken(self):
        # The module gets UTF-8 for the languages named above; for any other
        # language name a speech-dispatcher passes it on in ISO 8859-1, which
        # holds every letter of the German texts. Each line is read as it came.
        try:
            with open(self.file, "rb") as f:
                lines = f.read().splitlines(keepends=True)
        except FileNotFoundError:
            return ""
        return "".join(decode(line) for line in lines)


class Orca:
    """Orca on the session's display and bus, and what it has said."""

    def __init__(self, s, lang, speechd):
        self.s = s
        self.speechd = speechd
        self.log = s.path(f"orca-{lang}.log")
        prefs = s.path(f"orca-prefs-{lang}")
        os.mkdir(prefs)
        # Orca's own GTK windows stay off the accessibility bus: a bridge of
        # Orca's asked by Orca itself stalls its start for many seconds.
        # Orca's own words in the language under test, in UTF-8 whichever
        # locales the machine has made (a fresh Debian has only C.UTF-8).
        self.env = {"LANG": "C.UTF-8", "LANGUAGE": lang.split("_")[0],
                    "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"}
        # Orca allows one instance per user and --replace ends every other
        # one; the test starts its own only when no other runs.
        self.proc = s.start(["orca", "--user-prefs", prefs, "--debug-file", self.log],
                            env=self.env)
        said = len(speechd.spoken().splitlines())
        if not e2e.wait_until(lambda: self.spoken(said) or not s.running(self.proc), WAIT):
            e2e.fail(f"Orca said nothing within {WAIT} s: {s.output_of(self.proc, 5)}")
        if not s.running(self.proc):
            e2e.fail(f"Orca ended with {self.proc.returncode}: {s.output_of(self.proc, 5)}")

    def log_lines(self):
        """Orca's debug log; complete once Orca has ended (it buffers)."""
        try:
            with open(self.log, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def spoken(self, since=0):
        """What Orca has had spoken, from the since-th utterance on: the
        synthesizer's file, written as each text arrives."""
        return self.speechd.spoken().splitlines()[since:]

    def errors(self):
        """Orca's errors about the window's events, once Orca has ended."""
        return [line for line in self.log_lines() if any(error in line for error in ERRORS)]

    def stop(self):
        e2e.stop(self.proc)


def step(s, orca, what, keys, expected, settle=0.0):
    """Presses keys (xdotool arguments), then waits until Orca has said every
    text of expected since; what it said, joined."""
    mark = len(orca.spoken())
    for args in keys:
        s.x("xdotool", *args, check=True)
    # The synthesizer's module gets a text in pieces, split at punctuation.
    heard = lambda: "".join(orca.spoken(mark))  # noqa: E731
    e2e.wait_until(lambda: all(text in heard() for text in expected), WAIT, 0.2)
    if settle:
        time.sleep(settle)
    said = heard()
    print(f"{what}: {' | '.join(orca.spoken(mark))!r}", flush=True)
    s.check(all(text in said for text in expected),
            f"{what}: expected {expected} in what Orca said: {said!r}")
    return said


def type_text(text):
    return ["type", "--delay", "120", text]


def run_language(s, program, language, speechd):
    texts = LANGUAGES[language]
    mark = len(speechd.spoken().splitlines())
    orca = Orca(s, texts["LANG"], speechd)
    proc = s.start([program], env={"LANG": texts["LANG"], "LANGUAGE": ""})
    window = s.window_of(proc)
    if window is None:
        e2e.fail(f"{language}: the program mapped no window within {WAIT} s "
                 f"({s.output_of(proc, 5)})")
    pause = 0.5  # between keys, so each Tab is its own focus change
    step(s, orca, f"{language}, window", [["windowfocus", "--sync", window]], texts["start"])
    # Tab into empty boxes, forward: Bildgröße, Entfernung, Brennweite.
    step(s, orca, f"{language}, Tab into an empty box", [["key", "Tab"]], texts["image"])
    s.x("xdotool", *type_text("43.27"), check=True)
    step(s, orca, f"{language}, Tab into the distance", [["key", "Tab"]], texts["distance"])
    step(s, orca, f"{language}, Tab into the focal length", [["key", "Tab"]], texts["focal"])
    s.x("xdotool", *type_text("50"), check=True)
    step(s, orca, f"{language}, Tab into the factor", [["key", "Tab"]], texts["factor"])
    step(s, orca, f"{language}, Tab into the f-number", [["key", "Tab"]], texts["blende"])
    # The f-number completes the hyperfocal distance: heard after a pause.
    step(s, orca, f"{language}, typing the f-number", [type_text("8")], texts["hyperfocal"],
         settle=2)
    # Back to the distance; typing 5 derives the factor and the depth of field.
    for _ in range(3):
        s.x("xdotool", "key", "shift+Tab", check=True)
        time.sleep(pause)
    said = step(s, orca, f"{language}, typing the distance",
                [type_text("5")], texts["results"], settle=3)
    for text in texts["results"] + texts["hyperfocal"]:
        s.check(said.count(text) == (text in texts["results"]),
                f"{language}: {text!r} said {said.count(text)} times")
    # Filled boxes, forward and backward; one-character values too.
    step(s, orca, f"{language}, Tab into a filled box", [["key", "Tab"]], texts["focal filled"])
    step(s, orca, f"{language}, Tab into the derived factor", [["key", "Tab"]],
         texts["factor filled"])
    step(s, orca, f"{language}, Shift+Tab back", [["key", "shift+Tab"]], texts["focal filled"])
    step(s, orca, f"{language}, Shift+Tab into the distance", [["key", "shift+Tab"]],
         texts["distance filled"])
    # A distance beyond the hyperfocal distance: the far limit is infinite.
    step(s, orca, f"{language}, distance 11", [["key", "ctrl+a"], type_text("11")],
         texts["infinity"], settle=2)
    step(s, orca, f"{language}, distance 0.1", [["key", "ctrl+a"], type_text("0.1")],
         texts["no solution"], settle=2)
    # Back to a solution with infinity: the results read on request, and in
    # flat review (KP_8, KP_Up without Num Lock, reads the current line;
    # KP_9, KP_Prior, the next one; the results lie in the lower rows).
    step(s, orca, f"{language}, distance 11 again", [["key", "ctrl+a"], type_text("11")],
         texts["infinity"], settle=2)
    step(s, orca, f"{language}, Ctrl+Shift+R", [["key", "ctrl+shift+r"]], texts["read results"])
    start = len(orca.spoken())
    for key in ["KP_Up"] + ["KP_Prior"] * 10:
        s.x("xdotool", "key", key, check=True)
        time.sleep(2)  # each line read out before the next key cuts it short
    review = "".join(orca.spoken(start))
    print(f"{language}, flat review: {' | '.join(orca.spoken(start))!r}", flush=True)
    for text in texts["review"]:
        s.check(text in review, f"{language}, flat review: no {text!r} in {review!r}")
    # The focused box's own state changes: the derived factor, overwritten,
    # turns to input. Orca hears it, and logs no error for the event.
    step(s, orca, f"{language}, Tab into the derived factor again", [["key", "Tab", "Tab"]],
         texts["factor derived"])
    step(s, orca, f"{language}, typing into the factor", [type_text("10")],
         texts["factor typed"], settle=2)
    # Orca ends before the window closes: a closing program's last events
    # (the window's deactivation) can reach Orca after the program has gone,
    # and the error Orca then logs is about the ending, not about the window.
    orca.stop()
    errors = orca.errors()
    s.check(not errors, f"{language}: Orca logged errors: {errors[:3]}")
    s.close_window(window)
    s.check(s.exit_code(proc) == 0, f"{language}: the program did not end with 0")
    said = orca.spoken(mark)
    print(f"{language}: Orca said {len(said)} texts")


def other_orca():
    """The ids of the user's Orca processes, as Orca itself looks for them."""
    done = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                          capture_output=True, text=True)
    return done.stdout.split()


def wait_for_other_runs():
    """Holds this user's Orca lock until the process ends.

    Orca runs once per user: runs of this test side by side (two suites, a
    fresh root sharing this machine's /tmp) take turns. The lock is a file in
    /tmp, released when the holder ends, however it ends."""
    path = f"/tmp/lumivar-orca-{os.getuid()}.lock"
    lock = open(path, "a")  # noqa: SIM115 (kept open until the process ends)
    deadline = time.monotonic() + LOCK_WAIT
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock
        except BlockingIOError:
            if time.monotonic() > deadline:
                e2e.fail(f"another run of this test held {path} for {LOCK_WAIT} s")
            time.sleep(1)


def test(s):
    program = sys.argv[1]
    lock = wait_for_other_runs()  # noqa: F841 (held until the test ends)
    running = other_orca()
    if running:
        reason = (f"Orca already runs for this user (process {', '.join(running)}); "
                  "a second one would not start, and the test ends no screen reader it did "
                  "not start")
        # CI runs every test: there a running Orca is a failure, not a skip.
        if os.environ.get("CI") == "true":
            e2e.fail(f"{reason} (CI=true: no test may skip)")
        print(f"SKIPPED: {reason}", flush=True)
        sys.exit(SKIPPED)
    s.xvfb()
    s.dbus()
    speechd = SpeechDispatcher(s)
    for language in LANGUAGES:
        run_language(s, program, language, speechd)
    return "German and English"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "Orca end to end"))
