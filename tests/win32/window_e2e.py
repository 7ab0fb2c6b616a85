# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The Windows program end to end under Wine, through real X input on a
private Xvfb, in a private Wine prefix, as a German user:

  - the window shows the German captions; typing focal length, f-number and
    distance and picking the full-frame diagonal from the preset menu with
    the keyboard (Shift+F10, K, D) gives the worked values;
  - a text of 2 MB sent into a box by another program leaves the window
    and its values as they were; where the system loses the message on the
    way (Wine's GetMessageW fails), the error box says so;
  - "English" stores ENU below HKCU\\Software\\Borland\\Locales under the
    program file's path, and the new instance comes up in English from
    lumivar.ENU while the old one ends with exit code 0; "Deutsch" removes
    the value again and the window is German;
  - without lumivar.ENU the button shows the error box naming the module and
    changes nothing; a new instance that dies at start (the program file
    replaced meanwhile) shows the error box with its exit code, the value
    is put back, and the window keeps its values;
  - closing the window ends the program with exit code 0.

The program runs from a folder with a blank in its name. Every text is read
as another program reads it, with WM_GETTEXT (wintext.exe).

    window_e2e.py --program lumivar.exe --module lumivar.ENU --wintext wintext.exe
                  --dieatstart dieatstart.exe [--prefix READY_PREFIX]
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

LOCALES = r"HKCU\Software\Borland\Locales"


class Windows:
    """The program's windows as wintext.exe reads them."""

    def __init__(self, s, env, wintext):
        self.s, self.env, self.wintext = s, env, wintext

    def read(self, title="Lumivar"):
        done = e2e._run(["wine", self.wintext, title], dict(self.s.env, **self.env), stderr=None)
        windows = []
        for line in done.stdout.splitlines():
            if line.startswith("window\t"):
                _, cls, pid = line.split("\t")
                windows.append({"class": cls, "pid": int(pid), "controls": {}})
            elif line.startswith("\t") and windows:
                _, name, cls, text, rect = line.split("\t")
                windows[-1]["controls"][name] = {"class": cls, "text": text,
                                                 "rect": [int(v) for v in rect.split(",")]}
        return windows

    def main(self, pid=None, button=None):
        """The main window (of another process than pid, or whose language
        button reads button), waiting for it."""
        def found():
            for window in self.read():
                controls = window["controls"]
                if "EditDistanz" not in controls:
                    continue
                if pid is not None and window["pid"] == pid:
                    continue
                if button is not None and controls["ButtonLanguage"]["text"] != button:
                    continue
                return window
            return None
        return e2e.wait_until(found, e2e.WAIT_S)

    def error_box(self):
        """The text of the error box, once it is up."""
        def found():
            for window in self.read():
                if window["class"] == "#32770":
                    texts = [c["text"] for c in window["controls"].values() if c["class"] == "Static"]
                    return " ".join(t for t in texts if t) or None
            return None
        return e2e.wait_until(found, e2e.WAIT_S)


def click(s, window, name, button=1):
    left, top, right, bottom = window["controls"][name]["rect"]
    s.x("xdotool", "mousemove", (left + right) // 2, (top + bottom) // 2, "click", button, check=True)


def type_into(s, window, name, text):
    click(s, window, name)
    s.x("xdotool", "key", "ctrl+a", check=True)
    s.x("xdotool", "type", "--delay", "40", text, check=True)


def dismiss(s, windows):
    """Clicks the error box's OK button until the box has gone."""
    def gone():
        boxes = [w for w in windows.read() if w["class"] == "#32770"]
        if not boxes:
            return True
        for name, control in boxes[0]["controls"].items():
            if control["class"] == "Button":
                click(s, boxes[0], name)
        return False
    if not e2e.wait_until(gone, 60, interval=1):
        e2e.fail("the error box does not go away")


def texts(window):
    return {name: c["text"] for name, c in window["controls"].items()}


def overrides(s, env):
    """The values below the Locales key: {value name: data}."""
    code, out = s.wine_reg(env, "query", LOCALES)
    values = {}
    if code == 0:
        for line in out.splitlines():
            if "    REG_SZ    " in line:
                name, _, data = line.strip().partition("    REG_SZ    ")
                values[name.strip()] = data.strip()
    return values


def test(s, args):
    s.xvfb()
    env = dict(s.wine(template=args.prefix), LC_ALL="de_DE.UTF-8")
    folder = s.path("Lumivar Test")
    os.makedirs(folder)
    program = os.path.join(folder, "lumivar.exe")
    module = os.path.join(folder, "lumivar.ENU")
    shutil.copy(args.program, program)
    shutil.copy(args.module, module)
    windows = Windows(s, env, args.wintext)
    wine_path = "Z:" + program.replace("/", "\\")

    first = s.start(["wine", program, "--ignored", "argument"], env=env)
    window = windows.main()
    if window is None:
        e2e.fail("no German window appeared")
    shown = texts(window)
    s.check(shown["ButtonLanguage"] == "English" and shown["LabelFaktor"] == "Vergrößerung",
            f"German captions: {shown}")

    # The worked chain, typed, with the preset from the keyboard.
    type_into(s, window, "EditBrennweite", "50")
    type_into(s, window, "EditBlende", "8")
    click(s, window, "EditBildGroesse")
    s.x("xdotool", "key", "shift+F10", check=True)
    if not e2e.wait_until(lambda: any(w["class"] == "#32768" for w in windows.read("")), e2e.WAIT_S):
        e2e.fail(f"Shift+F10 in the image size box opened no menu; windows: {windows.read('')}")
    s.x("xdotool", "key", "k", check=True)
    s.x("xdotool", "key", "d", check=True)
    type_into(s, window, "EditDistanz", "5")
    expected = {"EditBildGroesse": "43.27", "EditVergrFaktor": "97.99", "EditBildwinkel": "46.80",
                "EditHyperfokaleDistanz": "10.883", "EditMinDistanz": "3.437", "EditMaxDistanz": "9.171"}
    got = e2e.wait_until(lambda: (t := texts(windows.main())) and
                         all(t[k] == v for k, v in expected.items()) and t, e2e.WAIT_S)
    s.check(bool(got), f"worked chain: {texts(windows.main())}")

    # Megabytes from another program.
    e2e._run(["wine", args.wintext, "--settext", "Lumivar", "EditBrennweite", "2000000"], dict(s.env, **env),
             stderr=None)
    if e2e.wait_until(lambda: any(w["class"] == "#32770" for w in windows.read()) or None, 10):
        message = windows.error_box()
        s.check("GetMessageW" in (message or ""), f"lost message box: {message}")
        dismiss(s, windows)
    kept = windows.main()
    s.check(kept is not None and kept["pid"] == window["pid"] and
            all(texts(kept)[k] == v for k, v in dict(expected, EditBrennweite="50").items()),
            f"the window keeps its values after 2 MB: {kept and texts(kept)}")

    # English, through the registry and the module.
    click(s, window, "ButtonLanguage")
    english = windows.main(pid=first.pid, button="Deutsch")
    if english is None:
        e2e.fail(f"no English window after the switch; windows: {windows.read()}")
    s.check(texts(english)["LabelFaktor"] == "Repro. ratio 1:", f"English captions: {texts(english)}")
    s.check(s.exit_code(first) == 0, "the German instance ended with exit code 0")
    stored = overrides(s, env)
    s.check(stored.get(wine_path) == "ENU", f"ENU stored under {wine_path}: {stored}")

    # And back to German: the value goes.
    click(s, english, "ButtonLanguage")
    german = windows.main(pid=english["pid"], button="English")
    if german is None:
        e2e.fail("no German window after switching back")
    s.check(wine_path not in overrides(s, env), f"value removed: {overrides(s, env)}")

    # The English module missing: an error box names it, nothing changes.
    os.rename(module, module + ".away")
    type_into(s, german, "EditBrennweite", "50")
    click(s, german, "ButtonLanguage")
    message = windows.error_box()
    s.check(message is not None and "Das englische Sprachmodul fehlt oder ist beschädigt" in message
            and "lumivar.ENU." in message, f"missing module box: {message}")
    dismiss(s, windows)
    s.check(wine_path not in overrides(s, env), "nothing stored without the module")
    os.rename(module + ".away", module)

    # A new instance that dies at start: the program file replaced meanwhile.
    os.replace(shutil.copy(args.dieatstart, program + ".new"), program)
    click(s, german, "ButtonLanguage")
    message = windows.error_box()
    s.check(message is not None and "Das Programm konnte nicht neu gestartet werden" in message
            and "Exit-Code 3." in message, f"dying instance box: {message}")
    dismiss(s, windows)
    s.check(wine_path not in overrides(s, env), f"value put back: {overrides(s, env)}")
    still = windows.main()
    s.check(still is not None and still["pid"] == german["pid"] and
            texts(still)["EditBrennweite"] == "50", "the window stays with its values")

    # Closing ends the program.
    click(s, german, "EditBlende")
    s.x("xdotool", "key", "alt+F4", check=True)
    gone = e2e.wait_until(lambda: not windows.read(), e2e.WAIT_S)
    s.check(bool(gone), f"the window closed; still there: {windows.read()}")
    return "worked chain, presets, English and back, missing module, dying instance"


def main():
    parser = argparse.ArgumentParser()
    for name in ("program", "module", "wintext", "dieatstart"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--prefix")
    args = parser.parse_args()
    return e2e.main(lambda s: test(s, args), "Windows window end to end")


if __name__ == "__main__":
    sys.exit(main())
