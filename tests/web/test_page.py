# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The page in headless Chromium, with real key, mouse and touch events:

    test_page.py SITE TEST [--out FOLDER] [--axe AXE_JS]

SITE is the built page (build-web/web). Each TEST is one CTest test:
chains, presets, errors, results, language, module, storage, offline, phone,
axe, screenshots. The expected values are the tests' fixed knowledge
(tests/knowledge) and the worked chains, never computed here.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import knowledge  # noqa: E402
import webpage  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.actions.pointer_input import PointerInput  # noqa: E402
from selenium.webdriver.common.actions import interaction  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

fail = webpage.fail
STORE_KEY = "lumivar.language"
RESULTS = ("EditBildwinkel", "EditHyperfokaleDistanz", "EditMinDistanz", "EditMaxDistanz")


def expect(what, actual, expected):
    if actual != expected:
        fail(f"{what}: {actual!r}, expected {expected!r}")


def check_shows(b, shows, where):
    """shows: box -> text or (text, colour)."""
    for box, want in shows.items():
        text, colour = want if isinstance(want, tuple) else (want, None)
        expect(f"{where}: {box}", b.text(box), text)
        if colour:
            expect(f"{where}: colour of {box}", b.color(box), colour)


def stored(b):
    return b.js(f"try {{ return localStorage.getItem('{STORE_KEY}'); }} catch (e) {{ return 'blocked'; }}")


# --- The worked chains ----------------------------------------------------------

# Each chain: a fresh form, the steps typed (select all, then key by key),
# what the boxes show after them and the bold label.
CHAINS = [
    ("distance typed", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"), ("EditBlende", "8"),
                        ("EditDistanz", "2")],
     {"EditVergrFaktor": ("37.97", "clComputed"), "EditBildGroesse": ("0.95", "clComputed"),
      "EditBildwinkel": ("1.09", "clComputed"), "EditDistanz": ("2", "clWhite")}, "LabelFaktor"),
    ("focal length follows the factor", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"), ("EditBlende", "8"),
                                         ("EditDistanz", "2"), ("EditBrennweite", "35")],
     {"EditVergrFaktor": "55.12", "EditBildGroesse": "0.65", "EditBildwinkel": "1.06", "EditDistanz": "2"},
     "LabelFaktor"),
    ("focal length follows the distance", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"),
                                           ("EditVergrFaktor", "10"), ("EditBrennweite", "20")],
     {"EditDistanz": ("0.242", "clComputed"), "EditVergrFaktor": "10", "EditBildGroesse": "3.60"}, "LabelDistanz"),
    ("object size, image size derived", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"),
                                         ("EditVergrFaktor", "10"), ("EditBrennweite", "20"),
                                         ("EditObjektGroesse", "24")],
     {"EditBildGroesse": ("2.40", "clComputed"), "EditVergrFaktor": "10", "EditDistanz": "0.242"}, "LabelDistanz"),
    ("object size, image size given", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"),
                                       ("EditBildGroesse", "24"), ("EditObjektGroesse", "3")],
     {"EditVergrFaktor": ("0.12", "clComputed"), "EditDistanz": "0.523", "EditBildGroesse": ("24", "clWhite")},
     None),
    ("image size typed", [("EditBrennweite", "50"), ("EditObjektGroesse", "36"), ("EditVergrFaktor", "10"),
                          ("EditBildGroesse", "24")],
     {"EditVergrFaktor": "1.50", "EditDistanz": "0.208", "EditBildwinkel": "26.99",
      "EditBildGroesse": ("24", "clWhite")}, "LabelDistanz"),
]


def typical_event(b, phone=False):
    """The typical event: the full-frame diagonal from the preset menu."""
    for step in knowledge.TYPICAL_EVENT:
        if "preset" in step:
            (choose_preset_by_touch if phone else choose_preset_by_mouse)(b, step["preset"])
        else:
            b.type(step["box"], step["text"])


def check_typical(b, where):
    check_shows(b, dict(knowledge.TYPICAL_EVENT_SHOWS), where)
    for label in ("LabelDistanz", "LabelFaktor"):
        expect(f"{where}: {label} bold", b.bold(label), label == knowledge.TYPICAL_EVENT_BOLD)


def test_chains(args):
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        expect("first focus", b.focused(), "EditObjektGroesse")
        typical_event(b)
        check_typical(b, "typical event")
        # The colours as the user sees them, and the screen reader's words.
        expect("clComputed on screen", b.background("EditMinDistanz"), list(knowledge.COLOURS["light"]["clComputed"]))
        expect("name of the near limit", b.element("EditMinDistanz").get_attribute("aria-label"),
               "Min Entf. in Metern, Nahgrenze der Schärfentiefe")
        expect("state of the near limit", b.js("return document.getElementById('EditMinDistanzState').textContent"),
               "berechnet")
        b.wait(lambda b: "Nahgrenze 3,437 Meter" in b.js("return document.getElementById('Announcer').textContent"),
               "the announcement of the new near limit")
        announced = b.js("return document.getElementById('Announcer').textContent")
        for phrase in ("Ferngrenze 9,171 Meter", "Vergrößerung 97,99", "Bildwinkel 46,80 Grad"):
            if phrase not in announced:
                fail(f"announcement {announced!r} lacks {phrase!r}")
        # Beyond the hyperfocal distance the far limit is infinite.
        b.type("EditDistanz", "20")
        expect("far limit beyond the hyperfocal distance", b.text("EditMaxDistanz"), "\u221e")
        expect("name of an infinite far limit", b.element("EditMaxDistanz").get_attribute("aria-label"),
               "Max. Entf. in Metern, Ferngrenze der Schärfentiefe, unendlich")
        for name, steps, shows, bold in CHAINS:
            b.click("ButtonNeustart")
            for box, text in steps:
                b.type(box, text)
            check_shows(b, shows, name)
            for label in ("LabelDistanz", "LabelFaktor"):
                expect(f"{name}: {label} bold", b.bold(label), label == bold)
        # Nothing from elsewhere, no cookie, nothing the console calls an error
        # (a Content-Security-Policy violation would be one).
        foreign = b.js("return performance.getEntriesByType('resource').map((e) => e.name)"
                       ".filter((u) => !u.startsWith(arguments[0]))", site.url)
        expect("resources from another origin", foreign, [])
        expect("cookies", b.js("return document.cookie"), "")
        expect("console errors", b.console_errors(), [])
        # A preset writing 23.6 runs the image-size chain.
        b.click("ButtonNeustart")
        for box, text in [("EditBrennweite", "50"), ("EditObjektGroesse", "36"), ("EditVergrFaktor", "10")]:
            b.type(box, text)
        choose_preset_by_mouse(b, "Breite236mm")
        check_shows(b, {"EditBildGroesse": ("23.6", "clWhite"), "EditVergrFaktor": ("1.53", "clComputed")},
                    "preset 23.6")
    return f"typical event and {len(CHAINS) + 2} chains"


def test_neustart(b):
    b.click("ButtonNeustart")
    for box in knowledge.BOXES:
        expect(f"after Neustart: {box}", b.text(box), "")
    for box in ("EditDistanz", "EditVergrFaktor", "EditBildGroesse") + RESULTS:
        expect(f"after Neustart: colour of {box}", b.color(box), "clWhite")
    for box in ("EditObjektGroesse", "EditBrennweite", "EditBlende"):
        expect(f"after Neustart: colour of {box}", b.color(box), "clWindow")
    for label in ("LabelDistanz", "LabelFaktor"):
        expect(f"after Neustart: {label} bold", b.bold(label), False)


# --- The session goldens through the page ---------------------------------------

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "session", "cases")


def golden_states(name):
    """The states of NAME.expected, one per action, as the session tool wrote them."""
    with open(os.path.join(CASES, name + ".expected"), encoding="utf-8") as expected:
        text = expected.read()
    # The goldens spread each state with line breaks and blanks only.
    return [json.loads(line) for line in text.replace("\n  ", "").replace("\n ", "").splitlines() if line]


def paste(b, box, text):
    """The box's text becomes text in one edit: select all, then paste (or delete)."""
    b.element(box).click()
    b.chord(Keys.CONTROL, "a")
    if text:
        b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done(true), (e) => done(String(e)));", text)
        b.chord(Keys.CONTROL, "v")
    else:
        b.keys(Keys.DELETE)


def replay(b, action):
    op = action["op"]
    if op == "type":
        paste(b, action["box"], action["text"])
    elif op == "keys":
        b.type(action["box"], action["text"])
    elif op in ("append", "backspace"):
        b.element(action["box"]).click()
        b.keys(Keys.END)
        keys = action["text"] if op == "append" else Keys.BACKSPACE * action.get("count", 1)
        if keys:
            b.keys(keys)
    elif op == "clear_box":
        b.type(action["box"], "")
    elif op == "click":
        b.click(action["button"])
    elif op == "preset":
        choose_preset_by_mouse(b, action["item"])
    elif op != "state":
        fail(f"unknown op {op}")


def dismiss_errors(b):
    """The error boxes an action raised, each dismissed with Enter: their texts.
    The page shows the next box from the box's close event, which comes after
    the Enter as a task of its own: a listener added after the page's own
    tells when the page has handled it."""
    texts = []
    while True:
        shown = b.error()
        if not shown:
            return texts
        texts.append(shown[1])
        b.js("window.lumivarTestClosed = false;"
             "document.getElementById('ErrorBox').addEventListener("
             "'close', () => { window.lumivarTestClosed = true; }, {once: true});")
        b.keys(Keys.ENTER)
        b.wait(lambda b: b.js("return window.lumivarTestClosed"), "Enter to dismiss the error box")


def test_goldens(args):
    names = sorted(f[:-len(".jsonl")] for f in os.listdir(CASES) if f.endswith(".jsonl"))
    compared = 0
    with webpage.Site(args.site) as site:
        for name in names:
            with webpage.Browser(site) as b:
                b.open()
                b.driver.execute_cdp_cmd("Browser.grantPermissions", {
                    "origin": site.url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
                states = golden_states(name)
                with open(os.path.join(CASES, name + ".jsonl"), encoding="utf-8") as case:
                    lines = [line for line in case if line.strip()]
                # A case that ends in an input error has a state for each line
                # before it; the page's window takes no such line.
                for number, (line, state) in enumerate(zip(lines, states), 1):
                    replay(b, json.loads(line))
                    errors = dismiss_errors(b)
                    where = f"{name} line {number}"
                    for box, want in state["boxes"].items():
                        expect(f"{where}: {box}", (b.text(box), b.color(box)), (want["text"], want["color"]))
                    for label, bold in state["labels"].items():
                        expect(f"{where}: {label} bold", b.bold(label), bold)
                    # The error box shows each message, with its full stop where it gets one.
                    if len(errors) != len(state["errors"]) or any(
                            shown not in (message, message + ".") for shown, message in zip(errors, state["errors"])):
                        fail(f"{where}: error boxes {errors}, the session's messages {state['errors']}")
                    compared += 1
    return f"{compared} states of {len(names)} cases"


# --- The preset menu ------------------------------------------------------------

def choose_preset_by_mouse(b, item_name):
    """A right click on the image-size box, a click on the format, a click on the entry."""
    b.actions().context_click(b.element("EditBildGroesse")).perform()
    b.wait(menu_open, "the preset menu")
    format_entry = b.js("return document.getElementById(arguments[0]).parentElement.previousElementSibling", item_name)
    b.actions().move_to_element(format_entry).click().perform()
    item = b.wait(lambda b: b.js("const e = document.getElementById(arguments[0]); return e.offsetParent && e",
                                 item_name), f"the menu entry {item_name}")
    b.actions().move_to_element(item).click().perform()
    b.wait(lambda b: not menu_open(b), "the menu to close")


def choose_preset_by_touch(b, item_name):
    """A long press on the image-size box, a tap on the format, a tap on the entry."""
    long_press(b, b.element("EditBildGroesse"))
    b.wait(menu_open, "the preset menu after a long press")
    tap(b, b.js("return document.getElementById(arguments[0]).parentElement.previousElementSibling", item_name))
    item = b.wait(lambda b: b.js("const e = document.getElementById(arguments[0]); return e.offsetParent && e",
                                 item_name), f"the menu entry {item_name}")
    tap(b, item)
    b.wait(lambda b: not menu_open(b), "the menu to close")


def menu_key(b):
    """The Menu key (WebDriver has none): a trusted key event through the DevTools protocol."""
    for kind in ("rawKeyDown", "keyUp"):
        b.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "ContextMenu", "code": "ContextMenu", "windowsVirtualKeyCode": 93,
            "nativeVirtualKeyCode": 135})


def menu_open(b):
    return not b.js("return document.getElementById('PopupMenu1').hidden")


def test_presets(args):
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        typical_event(b)
        check_typical(b, "diagonal from the menu by mouse")
        # The keyboard: Shift+F10 and the Menu key, the access keys of the
        # core ("K" Kleinbild, "H" Höhe), arrows and Enter, Escape.
        cases = [
            ("Shift+F10", lambda: b.chord(Keys.SHIFT, Keys.F10), ("k", "h"), "24"),
            # "A" APS (Nikon), "B" Breite.
            ("the Menu key", lambda: menu_key(b), ("a", "b"), "23.6"),
        ]
        for opener_name, opener, keys, text in cases:
            b.element("EditBildGroesse").click()
            opener()
            b.wait(menu_open, f"the preset menu after {opener_name}")
            b.keys(*keys)
            b.wait(lambda b: not menu_open(b), "the menu to close")
            expect(f"image size after {keys!r}", b.text("EditBildGroesse"), text)
            expect("focus after the menu", b.focused(), "EditBildGroesse")
        b.element("EditBildGroesse").click()
        b.chord(Keys.SHIFT, Keys.F10)
        b.wait(menu_open, "the preset menu")
        b.keys(Keys.END, Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ENTER)
        expect("image size from the arrows (last format, its height)", b.text("EditBildGroesse"), "24")
        b.chord(Keys.SHIFT, Keys.F10)
        b.wait(menu_open, "the preset menu")
        b.keys(Keys.ESCAPE)
        b.wait(lambda b: not menu_open(b), "Escape to close the menu")
        expect("image size after Escape", b.text("EditBildGroesse"), "24")
        test_neustart(b)
    return "mouse, Shift+F10, the Menu key, access keys, arrows, Escape, Neustart"


# --- The error box ----------------------------------------------------------------

def test_errors(args):
    faults = knowledge.FAULTS
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        typical_event(b)
        # What the user types, and the error boxes it raises, in order.
        cases = [
            ("+NAN", [(knowledge.FAULT_CAPTION, faults["InvalidOperation"] + ".")]),
            ("+INF", [("lumivar-core.wasm", faults["PowOverflow"]),
                      (knowledge.FAULT_CAPTION, faults["InvalidOperation"] + ".")]),
            ("1e306", [(knowledge.FAULT_CAPTION, faults["Overflow"] + ".")]),
        ]
        for text, boxes in cases:
            b.type("EditDistanz", "5")
            b.element("EditDistanz").click()
            b.chord(Keys.CONTROL, "a")
            b.keys(text)
            for caption, message in boxes:
                shown = b.wait(lambda b: b.error(), f"the error box after {text}")
                expect(f"error box after {text}", shown, (caption, message))
                expect("focus in the error box", b.focused(), "ErrorOK")
                # Modal: a click on a box does not reach it.
                b.keys(Keys.ENTER)
                b.wait(lambda b: not b.error_open() or b.error() != shown, "Enter to dismiss the error box")
            b.wait(lambda b: not b.error_open(), "the last error box to go")
            expect(f"the distance after {text}", b.text("EditDistanz"), text)
            expect(f"focus after the error box of {text}", b.focused(), "EditDistanz")
        expect("the image size kept", b.text("EditBildGroesse"), "43.27")
        expect("the focal length kept", b.text("EditBrennweite"), "50")
    return f"{len(cases)} faults"


# --- Results: selection and copy --------------------------------------------------

def test_results(args):
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        b.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": site.url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        typical_event(b)
        for box in RESULTS:
            expect(f"{box} read-only", b.element(box).get_attribute("readonly"), "true")
            expect(f"{box} out of the tab order", b.element(box).get_attribute("tabindex"), "-1")
        # Typing into a result changes nothing.
        b.element("EditMinDistanz").click()
        b.keys("7")
        expect("a result typed into", b.text("EditMinDistanz"), "3.437")
        # A double click selects the whole number; the copy keys copy it.
        b.actions().double_click(b.element("EditHyperfokaleDistanz")).perform()
        b.chord(Keys.CONTROL, "c")
        clip = b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done('!' + e));")
        expect("one result copied", clip, "10.883")
        # Without a selection the copy keys copy the whole result.
        b.click("EditMinDistanz")
        b.js("const e = document.getElementById('EditMinDistanz'); e.setSelectionRange(2, 2)")
        b.chord(Keys.CONTROL, "c")
        clip = b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done('!' + e));")
        expect("a result copied without a selection", clip, "3.437")
        # Ctrl+Shift+C: every result, caption and value a line.
        b.element("EditBrennweite").click()
        b.chord(Keys.CONTROL, Keys.SHIFT, "c")
        b.wait(lambda b: "Ergebnisse kopiert" in b.js("return document.getElementById('Announcer').textContent"),
               "the announcement of the copy")
        clip = b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done('!' + e));")
        expect("all results copied", clip,
               "Bildwinkel\t46.80\nHyp. Entf. [m]\t10.883\nMin Entf. [m]\t3.437\nMax. Entf. [m]\t9.171")
        # Ctrl+Shift+R reads every result out (and does not reload the page).
        b.js("window.__kept = 1")
        b.chord(Keys.CONTROL, Keys.SHIFT, "r")
        b.wait(lambda b: "Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 3,437 Meter, "
                         "Ferngrenze 9,171 Meter" in b.js("return document.getElementById('Announcer').textContent"),
               "the results read out")
        expect("the page after Ctrl+Shift+R", b.js("return window.__kept"), 1)
        # The same text pasted over the derived factor is the user's edit: the
        # factor becomes given and the distance derived from it.
        b.click("ButtonNeustart")
        b.type("EditBrennweite", "50")
        b.type("EditDistanz", "5")
        factor = knowledge.TYPICAL_EVENT_SHOWS["EditVergrFaktor"][0]
        check_shows(b, {"EditVergrFaktor": (factor, "clComputed")}, "factor from the distance")
        b.js("return navigator.clipboard.writeText(arguments[0])", factor)
        b.element("EditVergrFaktor").click()
        b.chord(Keys.CONTROL, "a")
        b.chord(Keys.CONTROL, "v")
        check_shows(b, {"EditVergrFaktor": (factor, "clWhite"), "EditDistanz": ("5.000", "clComputed")},
                    "the same factor pasted")
        expect("LabelDistanz bold after the paste", b.bold("LabelDistanz"), True)
        # Undo is an edit too: after it the results are those of the text the
        # box shows, as if it had been typed.
        b.type("EditBrennweite", "35")
        b.chord(Keys.CONTROL, "z")
        shown = b.text("EditBrennweite")
        if shown == "35":
            fail("undo left the focal length at 35")
        after_undo = [b.text(box) for box in ("EditDistanz",) + RESULTS]
        b.type("EditBrennweite", shown)
        expect(f"results after undo to {shown!r}", after_undo, [b.text(box) for box in ("EditDistanz",) + RESULTS])
    return "read-only, whole-number selection, one and all results copied, same-text paste, undo"


# --- Languages --------------------------------------------------------------------

def english_shown(b):
    return b.js("return document.getElementById('ButtonLanguage').textContent") == "Deutsch"


def test_language(args):
    with webpage.Site(args.site) as site:
        with webpage.Browser(site, language="de-DE") as b:
            b.open()
            expect("German browser: page language", b.js("return document.documentElement.lang"), "de")
            expect("German browser: caption", b.js("return document.getElementById('Label4').textContent"),
                   "Objektgröße [mm]")
            b.click("ButtonLanguage")
            b.wait(english_shown, "English after the switch")
            b.wait_ready()
            expect("stored choice", stored(b), "ENU")
            expect("English caption", b.js("return document.getElementById('Label4').textContent"),
                   "Object size [mm]")
            expect("English page language", b.js("return document.documentElement.lang"), "en")
            b.reload()
            expect("English after a reload", english_shown(b), True)
            # English texts reach the error box and the screen reader too.
            b.type("EditDistanz", "+NAN")
            shown = b.wait(lambda b: b.error(), "the English error box")
            if not shown[1].endswith(".") or shown[1] == knowledge.FAULTS["InvalidOperation"] + ".":
                fail(f"English error box {shown!r}")
            b.keys(Keys.ENTER)
            b.click("ButtonLanguage")
            b.wait(lambda b: not english_shown(b) and b.js("return document.documentElement.dataset.ready"),
                   "German after switching back")
            # A German browser is German without a choice: none is kept.
            expect("German browser: stored choice after Deutsch", stored(b), None)
        with webpage.Browser(site, language="en-GB") as b:
            b.open()
            expect("English browser without a choice", english_shown(b), True)
            b.click("ButtonLanguage")
            b.wait(lambda b: not english_shown(b) and b.js("return document.documentElement.dataset.ready"),
                   "German by choice")
            expect("English browser: stored choice after Deutsch", stored(b), "DEU")
            b.reload()
            expect("German by choice after a reload", english_shown(b), False)
    return "switch, reload, browser language, German by choice"


def test_module(args):
    """A missing or damaged module: the error box, nothing stored, German stays."""
    damages = [
        ("missing", None),
        ("not JSON", "<b>not a module</b>"),
        ("a damaged catalogue", json.dumps({"form": "no tab here\n", "messages": "", "speech": ""})),
        ("a part missing", json.dumps({"form": "Neustart\tClear\n"})),
    ]
    with webpage.Site(args.site) as site:
        for what, content in damages:
            path = site.path("lumivar.ENU")
            if content is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "w", encoding="utf-8") as module:
                    module.write(content)
            with webpage.Browser(site, language="de-DE") as b:
                b.open()
                b.type("EditBrennweite", "50")
                b.click("ButtonLanguage")
                shown = b.wait(lambda b: b.error(), f"the error box for a module {what}")
                if not shown[1].startswith("Das englische Sprachmodul fehlt oder ist beschädigt: lumivar.ENU"):
                    fail(f"module {what}: error box {shown!r}")
                # Outside text is text: the module's markup is not a node.
                expect(f"module {what}: markup in the error box",
                       b.js("return document.getElementById('ErrorText').children.length"), 0)
                b.keys(Keys.ENTER)
                b.wait(lambda b: not b.error_open(), "Enter to dismiss")
                expect(f"module {what}: stored", stored(b), None)
                expect(f"module {what}: language", english_shown(b), False)
                expect(f"module {what}: the focal length kept", b.text("EditBrennweite"), "50")
    # An English browser whose module is damaged: German, and the error box says why.
    with webpage.Site(args.site) as site:
        with open(site.path("lumivar.ENU"), "w", encoding="utf-8") as module:
            module.write(damages[2][1])
        with webpage.Browser(site, language="en-US") as b:
            b.open()
            shown = b.wait(lambda b: b.error(), "the error box at the start")
            if not shown[1].startswith("Das englische Sprachmodul fehlt oder ist beschädigt: lumivar.ENU: form"):
                fail(f"damaged module at the start: error box {shown!r}")
            expect("damaged module at the start: language", english_shown(b), False)
            b.keys(Keys.ENTER)
            b.wait(lambda b: b.focused() == "EditObjektGroesse", "the first box to take the focus")
    return f"{len(damages)} damages at the switch, one at the start"


def test_storage(args):
    """Blocked storage: the switch says so and the page stays as it is."""
    with webpage.Site(args.site) as site:
        with webpage.Browser(site, language="de-DE", block_storage=True) as b:
            b.open()
            expect("storage blocked", stored(b), "blocked")
            b.type("EditBrennweite", "50")
            b.click("ButtonLanguage")
            shown = b.wait(lambda b: b.error(), "the error box for blocked storage")
            if not shown[1].startswith("Die Spracheinstellung konnte nicht gespeichert werden: "):
                fail(f"blocked storage: error box {shown!r}")
            b.keys(Keys.ENTER)
            b.wait(lambda b: not b.error_open(), "Enter to dismiss")
            expect("blocked storage: language", english_shown(b), False)
            expect("blocked storage: the focal length kept", b.text("EditBrennweite"), "50")
    return "blocked"


# --- Offline --------------------------------------------------------------------------

def test_update(args):
    """A changed page (a new store name in its worker) replaces the kept one."""
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        b.wait_worker()
        with open(site.path("lumivar.css"), "a", encoding="utf-8") as css:
            css.write("\nh1 { letter-spacing: 3px; }\n")
        with open(site.path("sw.js"), encoding="utf-8") as worker:
            text = worker.read()
        with open(site.path("sw.js"), "w", encoding="utf-8") as worker:
            worker.write(text.replace("const STORE = 'lumivar-", "const STORE = 'lumivar-changed-"))
        # The page asks for a new worker at each visit; the new one stores
        # the new files and takes over, and the next visit shows them.
        b.reload()
        stores = "const done = arguments[arguments.length - 1]; caches.keys().then(done);"
        # The new worker removes the old store once it is the active one.
        b.wait(lambda b: [name[:16] for name in b.driver.execute_async_script(stores)] == ["lumivar-changed-"],
               "the new worker to take over")
        b.reload()
        expect("the changed style", b.js("return getComputedStyle(document.getElementById('Caption')).letterSpacing"),
               "3px")
        kept = b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; caches.keys().then(done);")
        if len(kept) != 1 or not kept[0].startswith("lumivar-changed-"):
            fail(f"stores after the update: {kept}")
    return "the new page shown, the old store gone"


def test_offline(args):
    with webpage.Site(args.site) as site, webpage.Browser(site) as b:
        b.open()
        b.wait_worker()
        # Installable: a manifest without errors, nothing Chromium misses.
        manifest = b.driver.execute_cdp_cmd("Page.getAppManifest", {})
        expect("manifest errors", manifest.get("errors"), [])
        if not manifest.get("url", "").endswith("manifest.webmanifest"):
            fail(f"no manifest: {manifest}")
        installable = b.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        expect("installability errors", installable.get("installabilityErrors"), [])
        site.stop()
        b.reload()
        typical_event(b)
        check_typical(b, "offline")
        b.click("ButtonLanguage")
        b.wait(english_shown, "English offline")
        expect("English offline: caption", b.js("return document.getElementById('Label4').textContent"),
               "Object size [mm]")
        expect("console errors offline", b.console_errors(), [])
    return "installable; reload and language switch without the server"


# --- A phone --------------------------------------------------------------------------

def touch(b):
    return ActionBuilder(b.driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))


def tap(b, element):
    actions = touch(b)
    actions.pointer_action.move_to(element).pointer_down().pointer_up()
    actions.perform()


def long_press(b, element):
    actions = touch(b)
    actions.pointer_action.move_to(element).pointer_down().pause(1.0).pointer_up()
    actions.perform()


def test_phone(args):
    with webpage.Site(args.site) as site, webpage.Browser(site, width=360, height=780, phone=True) as b:
        b.open()
        width = b.js("return document.documentElement.clientWidth")
        expect("viewport width", width, 360)
        expect("no sideways scrolling", b.js("return document.documentElement.scrollWidth"), width)
        for name in list(knowledge.BOXES) + list(knowledge.BUTTONS):
            rect = b.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                        "return [r.left, r.right, r.width, r.height]", name)
            if rect[0] < 0 or rect[1] > width:
                fail(f"{name} cut off: {rect}")
            if rect[2] < 24 or rect[3] < 24:
                fail(f"{name} smaller than a touch target: {rect}")
        for name in knowledge.BOXES:
            size = b.js("return parseFloat(getComputedStyle(document.getElementById(arguments[0])).fontSize)", name)
            if size < 16:
                fail(f"{name}: text of {size} px, the browser zooms in")
        # One column in tab order: each box below the one before it.
        tops = [b.js("return document.getElementById(arguments[0]).getBoundingClientRect().top", name)
                for name in ("EditObjektGroesse", "EditBildGroesse", "EditDistanz", "EditBrennweite",
                             "EditVergrFaktor", "EditBlende", "ButtonRechneDistanz")]
        expect("one column in tab order", tops, sorted(tops))
        expect("decimal keypad", b.element("EditBlende").get_attribute("inputmode"), "decimal")
        # The keypad's comma types the decimal point.
        for box, text in [("EditBrennweite", "50"), ("EditBlende", "2,8")]:
            tap(b, b.element(box))
            b.chord(Keys.CONTROL, "a")
            b.keys(text)
        expect("f-number typed as 2,8", b.text("EditBlende"), "2.8")
        # A long press opens the preset menu; a tap chooses.
        long_press(b, b.element("EditBildGroesse"))
        b.wait(menu_open, "the preset menu after a long press")
        tap(b, b.element("Kleinbild1"))
        item = b.wait(lambda b: b.js("const e = document.getElementById('Diagonale4327mm'); return e.offsetParent && e"),
                      "the Kleinbild entries")
        rect = b.js("const r = arguments[0].getBoundingClientRect(); return [r.left, r.right, r.height]", item)
        if rect[0] < 0 or rect[1] > width or rect[2] < 24:
            fail(f"menu entry off the screen or too small: {rect}")
        tap(b, item)
        b.wait(lambda b: not menu_open(b), "the menu to close")
        expect("image size from the menu by touch", b.text("EditBildGroesse"), "43.27")
        tap(b, b.element("EditDistanz"))
        b.keys("5")
        # What the keypad's comma typed is what is computed: the results of
        # "2,8" are those of "2.8", and not those of "2".
        results = {}
        for typed in ("2,8", "2.8", "2"):
            tap(b, b.element("EditBlende"))
            b.chord(Keys.CONTROL, "a")
            b.keys(typed)
            results[typed] = [b.text(box) for box in RESULTS]
        expect("results of 2,8 and 2.8", results["2,8"], results["2.8"])
        if results["2"] == results["2.8"]:
            fail(f"f-number 2 and 2.8 give the same results {results['2']}")
    return "360 px, touch, keypad comma"


# --- axe-core -----------------------------------------------------------------------

AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"]


def run_axe(b, axe_source):
    b.js(axe_source)
    result = b.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}, resultTypes: ['violations']})"
        ".then((r) => done(r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),"
        "(e) => done(['axe failed: ' + e]));", AXE_TAGS)
    return result


def test_axe(args):
    if not args.axe or not os.path.exists(args.axe):
        fail(f"axe-core not found at {args.axe} (the fixture web.axe.install puts it there)")
    with open(args.axe, encoding="utf-8") as source:
        axe_source = source.read()
    found = []
    with webpage.Site(args.site) as site:
        for language, phone, dark in (("de-DE", False, False), ("en-US", False, True), ("de-DE", True, False)):
            size = dict(width=360, height=780, phone=True) if phone else {}
            with webpage.Browser(site, language=language, **size) as b:
                if dark:
                    b.dark()
                b.open()
                where = f"{language}{' phone' if phone else ''}{' dark' if dark else ''}"
                found += [f"{where}: {v}" for v in run_axe(b, axe_source)]
                typical_event(b) if not phone else None
                b.type("EditDistanz", "20") if not phone else None
                found += [f"{where}, results: {v}" for v in run_axe(b, axe_source)]
                b.element("EditBildGroesse").click()
                b.chord(Keys.SHIFT, Keys.F10)
                b.wait(menu_open, "the preset menu")
                b.keys(Keys.ARROW_RIGHT)
                found += [f"{where}, menu: {v}" for v in run_axe(b, axe_source)]
                b.keys(Keys.ESCAPE, Keys.ESCAPE)
                b.type("EditDistanz", "+NAN")
                b.wait(lambda b: b.error(), "the error box")
                found += [f"{where}, error box: {v}" for v in run_axe(b, axe_source)]
    if found:
        fail("axe-core violations:\n  " + "\n  ".join(found))
    return "no violation: German, English, phone; form, results, menu, error box"


# --- Screenshots ----------------------------------------------------------------------

def test_screenshots(args):
    os.makedirs(args.out, exist_ok=True)
    shots = []
    with webpage.Site(args.site) as site:
        for language, phone, dark in (("de-DE", False, False), ("en-US", False, False), ("de-DE", True, False),
                                      ("en-US", True, False), ("de-DE", False, True)):
            size = dict(width=360, height=780, phone=True) if phone else dict(width=700, height=480)
            with webpage.Browser(site, language=language, **size) as b:
                if dark:
                    b.dark()
                b.open()
                typical_event(b, phone)
                b.js("document.activeElement.blur()")
                kind = ("phone" if phone else "desktop") + ("-dark" if dark else "")
                name = os.path.join(args.out, f"page-{language[:2]}-{kind}.png")
                b.screenshot(name, whole=phone)
                shots.append(os.path.basename(name))
    return f"{', '.join(shots)} in {args.out}"


TESTS = {"chains": test_chains, "goldens": test_goldens, "presets": test_presets, "errors": test_errors, "results": test_results,
         "language": test_language, "module": test_module, "storage": test_storage, "offline": test_offline, "update": test_update,
         "phone": test_phone, "axe": test_axe, "screenshots": test_screenshots}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--out", default="screenshots")
    parser.add_argument("--axe", default="")
    args = parser.parse_args()
    return webpage.main(lambda: TESTS[args.test](args), f"page {args.test}")


if __name__ == "__main__":
    sys.exit(main())
