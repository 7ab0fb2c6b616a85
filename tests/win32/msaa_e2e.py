# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Screen readers on Windows end to end under Wine: what an MSAA client in
another process (msaaclient.exe, asking as Narrator, NVDA and JAWS ask
standard controls) gets of the window, in German and in English, with real
X input on a private Xvfb:

  - every box is named with its caption's words and its unit in words and
    described by its state, each label is named like its box (the bold one
    too, which the window draws itself), the two
    "Berechnen" buttons are told apart by their descriptions;
  - typing the worked chain raises a live-region event whose object is named
    with the announcement of the changed results, once the typing pauses;
  - Ctrl+Shift+R announces all results; Ctrl+Shift+C puts them on the
    clipboard as "caption<TAB>value" lines and announces that it did.

    msaa_e2e.py --program lumivar.exe --module lumivar.ENU --wintext wintext.exe
                --client msaaclient.exe [--prefix READY_PREFIX]
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402
import window_e2e as win  # noqa: E402

# Per language: (locale, {control: (name, description)}, the announcement of
# the worked chain, all results read out, the clipboard, "copied").
LANGUAGES = {
    "German": ("de_DE.UTF-8", {
        "EditObjektGroesse": ("Objektgröße in Millimetern", "Eingabe"),
        "Label4": ("Objektgröße in Millimetern", "-"),
        "EditBildGroesse": ("Bildgröße in Millimetern", "Eingabe"),
        "EditDistanz": ("Entfernung in Metern", "Eingabe"),
        "LabelDistanz": ("Entfernung in Metern", "-"),
        "EditBrennweite": ("Brennweite in Millimetern", "Eingabe"),
        "EditVergrFaktor": ("Vergrößerung 1 zu", "Eingabe"),
        "LabelFaktor": ("Vergrößerung 1 zu", "-"),
        "EditBlende": ("Blende", "Eingabe"),
        "EditBildwinkel": ("Bildwinkel in Grad", "Ergebnis"),
        "EditHyperfokaleDistanz": ("Hyp. Entf. in Metern, hyperfokale Distanz", "Ergebnis"),
        "EditMinDistanz": ("Min Entf. in Metern, Nahgrenze der Schärfentiefe", "Ergebnis"),
        "Label9": ("Max. Entf. in Metern, Ferngrenze der Schärfentiefe", "-"),
        "EditMaxDistanz": ("Max. Entf. in Metern, Ferngrenze der Schärfentiefe", "Ergebnis"),
        "ButtonRechneDistanz": ("Berechnen", "Berechnet die Entfernung aus Vergrößerung und Brennweite"),
        "ButtonRechneVergr": ("Berechnen", "Berechnet die Vergrößerung aus Entfernung und Brennweite, "
                              "sonst aus Objekt- und Bildgröße"),
    }, "Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 3,437 Meter, "
       "Vergrößerung 97,99, Ferngrenze 9,171 Meter",
       "Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 3,437 Meter, Ferngrenze 9,171 Meter",
       "Bildwinkel\\t46.80\\nHyp. Entf. [m]\\t10.883\\nMin Entf. [m]\\t3.437\\nMax. Entf. [m]\\t9.171",
       "Ergebnisse kopiert"),
    "English": ("en_US.UTF-8", {
        "EditObjektGroesse": ("Object size in millimetres", "input"),
        "Label4": ("Object size in millimetres", "-"),
        "EditBildGroesse": ("Image size in millimetres", "input"),
        "EditDistanz": ("Distance in metres", "input"),
        "LabelDistanz": ("Distance in metres", "-"),
        "EditBrennweite": ("Focal len. in millimetres, focal length", "input"),
        "EditVergrFaktor": ("Repro. ratio 1 to", "input"),
        "LabelFaktor": ("Repro. ratio 1 to", "-"),
        "EditBlende": ("Aperture", "input"),
        "EditBildwinkel": ("Angle of view in degrees", "result"),
        "EditHyperfokaleDistanz": ("Hyperfocal in metres, hyperfocal distance", "result"),
        "EditMinDistanz": ("Near limit in metres, of the depth of field", "result"),
        "Label9": ("Far limit in metres, of the depth of field", "-"),
        "EditMaxDistanz": ("Far limit in metres, of the depth of field", "result"),
        "ButtonRechneDistanz": ("Calculate", "Calculates the distance from the reproduction ratio and the "
                                "focal length"),
        "ButtonRechneVergr": ("Calculate", "Calculates the reproduction ratio from the distance and the focal "
                              "length, else from the object and image size"),
    }, "Angle of view 46.80 degrees, Hyperfocal distance 10.883 metres, Near limit 3.437 metres, "
       "Reproduction ratio 97.99, Far limit 9.171 metres",
       "Angle of view 46.80 degrees, Hyperfocal distance 10.883 metres, Near limit 3.437 metres, "
       "Far limit 9.171 metres",
       "Angle of view\\t46.80\\nHyperfocal [m]\\t10.883\\nNear limit [m]\\t3.437\\nFar limit [m]\\t9.171",
       "Results copied"),
}


def client(s, env, args, *command):
    done = e2e._run(["wine", args.client, *command], dict(s.env, **env), stderr=None)
    return done.returncode, done.stdout


def accessible(s, env, args):
    """{control: (name, description, value)} as the client reads them."""
    code, out = client(s, env, args, "read")
    objects = {}
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) >= 6:
            objects[fields[0]] = tuple(fields[1:4])
    return objects if code == 0 else {}


def heard(s, listener):
    """The live region's names, in the order its events came."""
    return [line.split("\t", 2)[2] for line in s.output_of(listener).splitlines()
            if line.startswith("live\t") and line.count("\t") == 2]


def language(s, args, env, name):
    locale, objects, announced, spoken, copied, copied_said = LANGUAGES[name]
    env = dict(env, LC_ALL=locale)
    windows = win.Windows(s, env, args.wintext)
    program = s.start(["wine", args.program], env=env)
    window = windows.main()
    if window is None:
        e2e.fail(f"{name}: no window appeared")

    got = accessible(s, env, args)
    for control, (want_name, want_description) in objects.items():
        name_, description, _ = got.get(control, ("(none)", "(none)", ""))
        s.check(name_ == want_name and description == want_description,
                f"{name} {control}: {name_!r} / {description!r}, not {want_name!r} / {want_description!r}")
    s.check(got.get("ButtonRechneDistanz", ("", "1"))[1] != got.get("ButtonRechneVergr", ("", "2"))[1],
            f"{name}: the two compute buttons read alike")

    listener = s.start(["wine", args.client, "listen", "600"], env=env)
    if not e2e.wait_until(lambda: "ready" in s.output_of(listener).splitlines(), e2e.WAIT_S):
        e2e.fail(f"{name}: the MSAA client does not listen: {s.output_of(listener, 5)}")

    # The worked chain typed with real keys: one announcement once typing
    # pauses, of the results (not of what was typed).
    for box, text in (("EditBildGroesse", "43.27"), ("EditBrennweite", "50"), ("EditBlende", "8"),
                      ("EditDistanz", "5")):
        win.type_into(s, window, box, text)
    # One message when typing goes on without a pause; on a busy machine a
    # pause between two boxes may split it, so the phrases are looked for in
    # all that was heard.
    def phrases():
        return {phrase for message in heard(s, listener) for phrase in message.split(", ")}
    s.check(bool(e2e.wait_until(lambda: set(announced.split(", ")) <= phrases(), e2e.WAIT_S)),
            f"{name}: announcement {announced!r} not heard; heard {heard(s, listener)}")
    typed = {"German": ("Brennweite 50", "Blende 8", "Entfernung 5"),
             "English": ("Focal length 50", "Aperture 8", "Distance 5")}[name]
    s.check(not any(phrase.startswith(typed) for phrase in phrases()),
            f"{name}: what was typed was announced: {heard(s, listener)}")
    got = accessible(s, env, args)
    s.check(got.get("EditMinDistanz", ("", "", ""))[1:] ==
            ("berechnet" if name == "German" else "derived", "3.437"),
            f"{name}: the near limit now {got.get('EditMinDistanz')}")
    # The factor, derived last, has its label drawn bold: named as before.
    s.check(got.get("LabelFaktor", ("(none)",))[0] == objects["LabelFaktor"][0],
            f"{name}: the bold label reads {got.get('LabelFaktor')}")

    # All results read out, then copied, from the keyboard.
    s.x("xdotool", "key", "ctrl+shift+r", check=True)
    s.check(bool(e2e.wait_until(lambda: heard(s, listener)[-1:] == [spoken], e2e.WAIT_S)),
            f"{name}: Ctrl+Shift+R: heard {heard(s, listener)[-1:]}, not {spoken!r}")
    s.x("xdotool", "key", "ctrl+shift+c", check=True)
    s.check(bool(e2e.wait_until(lambda: heard(s, listener)[-1:] == [copied_said], e2e.WAIT_S)),
            f"{name}: Ctrl+Shift+C: heard {heard(s, listener)[-1:]}")
    code, clipboard = client(s, env, args, "clipboard")
    s.check(code == 0 and clipboard.strip("\n") == copied, f"{name}: clipboard {clipboard!r}, not {copied!r}")
    # The focus stayed in the box, which kept its text.
    s.check(win.texts(windows.main())["EditDistanz"] == "5", f"{name}: the distance box changed")

    e2e.stop(listener)
    s.x("xdotool", "key", "alt+F4", check=True)
    s.check(s.exit_code(program) == 0, f"{name}: the program did not end with 0")
    e2e.wait_until(lambda: not windows.read(), e2e.WAIT_S)


def test(s, args):
    s.xvfb()
    env = s.wine(template=args.prefix)
    folder = s.path("Lumivar Test")
    os.makedirs(folder)
    program = os.path.join(folder, "lumivar.exe")
    shutil.copy(args.program, program)
    shutil.copy(args.module, os.path.join(folder, "lumivar.ENU"))
    args.program = program
    for name in LANGUAGES:
        language(s, args, env, name)
    return "names, states, buttons, the announcement, Ctrl+Shift+R and Ctrl+Shift+C in German and English"


def main():
    parser = argparse.ArgumentParser()
    for name in ("program", "module", "wintext", "client"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--prefix")
    args = parser.parse_args()
    return e2e.main(lambda s: test(s, args), "Windows screen readers end to end")


if __name__ == "__main__":
    sys.exit(main())
