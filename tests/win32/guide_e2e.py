# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""F1 and the guide under Wine, through real X input on a private Xvfb, in a
private Wine prefix whose HTML files open with recordopen.exe (it notes the
file the shell hands it) instead of a browser:

  - in the German window F1 opens guide.de.html beside the program, in the
    English window guide.html, each by its full path (the folder has a blank
    and an umlaut in its name);
  - with the guide gone, F1 gives the error box naming the guide's path and
    the reason; the window keeps its values.

    guide_e2e.py --program lumivar.exe --module lumivar.ENU --guides DIR
                 --wintext wintext.exe --recorder recordopen.exe [--prefix READY_PREFIX]
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lumivar_e2e as e2e  # noqa: E402
from window_e2e import Windows, click, dismiss, texts, type_into  # noqa: E402

PAGE_CLASS = "LumivarTest.Page"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def test(s, args):
    s.xvfb()
    env = dict(s.wine(template=args.prefix), LC_ALL="de_DE.UTF-8")
    folder = s.path("Lumivar Prüfung")
    os.makedirs(folder)
    program = os.path.join(folder, "lumivar.exe")
    shutil.copy(args.program, program)
    shutil.copy(args.module, os.path.join(folder, "lumivar.ENU"))
    for guide in ("guide.html", "guide.de.html"):
        shutil.copy(os.path.join(args.guides, guide), os.path.join(folder, guide))
    recorder = s.path("recordopen.exe")
    shutil.copy(args.recorder, recorder)
    opened = s.path("opened.txt")

    # HTML files open with the recorder in this prefix.
    command = f'"{windows_path(recorder)}" "{windows_path(opened)}" "%1"'
    for key, data in ((r"HKCR\.html", PAGE_CLASS), (rf"HKCR\{PAGE_CLASS}\shell\open\command", command)):
        code, out = s.wine_reg(env, "add", key, "/ve", "/d", data, "/f")
        if code != 0:
            e2e.fail(f"cannot register {key}: {out.strip()}")

    def press_f1(window, expected):
        """F1 with the focus in a box; the file the shell was asked to open."""
        if os.path.exists(opened):
            os.remove(opened)
        click(s, window, "EditBlende")
        s.x("xdotool", "key", "F1", check=True)
        if expected is None:
            return None
        if not e2e.wait_until(lambda: os.path.exists(opened) and os.path.getsize(opened) > 0, e2e.WAIT_S):
            e2e.fail(f"F1 opened nothing (expected {expected}); windows: {windows.read()}")
        with open(opened, encoding="utf-8") as f:
            return f.read()

    windows = Windows(s, env, args.wintext)
    first = s.start(["wine", program], env=env)
    german = windows.main()
    if german is None:
        e2e.fail("no German window appeared")
    got = press_f1(german, "guide.de.html")
    expected = windows_path(os.path.join(folder, "guide.de.html"))
    s.check(got.lower() == expected.lower(), f"F1 in German opened {got!r}, not {expected!r}")

    click(s, german, "ButtonLanguage")
    english = windows.main(pid=first.pid, button="Deutsch")
    if english is None:
        e2e.fail("no English window after the switch")
    got = press_f1(english, "guide.html")
    expected = windows_path(os.path.join(folder, "guide.html"))
    s.check(got.lower() == expected.lower(), f"F1 in English opened {got!r}, not {expected!r}")

    # The guide gone: the error box says which and why; nothing is opened.
    os.remove(os.path.join(folder, "guide.html"))
    type_into(s, english, "EditBrennweite", "50")
    press_f1(english, None)
    message = windows.error_box()
    s.check(message is not None and "The guide cannot be opened" in message and "guide.html: not found." in message,
            f"missing guide box: {message}")
    dismiss(s, windows)
    s.check(not os.path.exists(opened), "the shell was asked to open a missing guide")
    still = windows.main()
    s.check(still is not None and texts(still)["EditBrennweite"] == "50",
            f"the window keeps its values: {still and texts(still)}")

    click(s, english, "EditBlende")
    s.x("xdotool", "key", "alt+F4", check=True)
    s.check(bool(e2e.wait_until(lambda: not windows.read(), e2e.WAIT_S)), f"still there: {windows.read()}")
    return "F1 in German and English, a missing guide"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("program", "module", "guides", "wintext", "recorder"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--prefix")
    args = parser.parse_args()
    return e2e.main(lambda s: test(s, args), "F1 and the guide end to end")


if __name__ == "__main__":
    sys.exit(main())
