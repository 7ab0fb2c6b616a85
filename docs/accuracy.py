#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Computes the guide's tables: Lumivar's depth of field against exact thin-lens values.

    accuracy.py SESSION --write      # renew the tables in docs/guide.md and docs/guide.de.md
    accuracy.py SESSION --check      # fail if a table or a quoted number is out of date

SESSION is the built lumivar-session (build/tests/session/lumivar-session),
which drives the calculator the window shows: each situation is typed into it
and the near and far limits are read as the boxes show them. The exact values
are computed here, independently, for a thin lens whose sensor stays where it
is: the distance in the box is the sensor-to-subject distance, the lens sits
where it forms a sharp image of the subject on the sensor, and a point counts
as sharp while its blur spot on the sensor is no larger than the circle of
confusion (1/1500 of the image size, as in the window).

The boxes show three decimals of a metre, too few for the depth of a
portrait or a macro. Every formula scales with the lengths, so each
situation is typed a second time with every length 1000 times larger (image
size, focal length, distance); the limits then show a thousandth of a
millimetre, and the depth is read from them.

Each table sits in the guides between the lines
    <!-- accuracy.py: NAME -->  and  <!-- accuracy.py: end -->
--check also checks that each guide quotes the further numbers listed in
QUOTED (worked out here, not read from the window). make-pictures.py runs the
check with the pictures (its --session option).
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GUIDES = {"en": os.path.join(HERE, "guide.md"), "de": os.path.join(HERE, "guide.de.md")}
SCALE = 1000  # the second reading, for the depth

# The situations of the accuracy table. Image size in mm (the full-frame
# diagonal, except the macro row, which takes the width like the guide's
# macro task), focal length in mm, f-number, and either the distance in m or
# the repro. ratio (then the distance is the one the window derives).
SITUATIONS = [
    {"en": "landscape, normal lens", "de": "Landschaft, Normalobjektiv",
     "image": 43.27, "focal": 50, "f": 8, "distance": 11},
    {"en": "landscape, wide lens", "de": "Landschaft, Weitwinkel",
     "image": 43.27, "focal": 24, "f": 11, "distance": 2},
    {"en": "group, normal lens", "de": "Gruppe, Normalobjektiv",
     "image": 43.27, "focal": 50, "f": 8, "distance": 3},
    {"en": "portrait, long lens", "de": "Porträt, Tele",
     "image": 43.27, "focal": 85, "f": 1.8, "distance": 2},
    {"en": "portrait, long lens, close", "de": "Porträt, Tele, nah",
     "image": 43.27, "focal": 85, "f": 1.8, "distance": 1.2},
    {"en": "close-up, wide lens", "de": "Nahaufnahme, Weitwinkel",
     "image": 43.27, "focal": 24, "f": 8, "distance": 1},
    {"en": "close-up, long lens", "de": "Nahaufnahme, Tele",
     "image": 43.27, "focal": 100, "f": 2.8, "distance": 0.5},
    {"en": "macro 1:1, width 36 mm", "de": "Makro 1:1, Breite 36 mm",
     "image": 36, "focal": 100, "f": 11, "ratio": 1},
]

HEADERS = {
    "en": ["situation", "lens", "distance", "near limit: Lumivar", "exact",
           "far limit: Lumivar", "exact", "depth: Lumivar", "exact"],
    "de": ["Situation", "Objektiv", "Entfernung", "Nahgrenze: Lumivar", "genau",
           "Ferngrenze: Lumivar", "genau", "Tiefe: Lumivar", "genau"],
}

# Sensors that are not in the preset menu: name, width and height in mm.
SENSORS = [
    ({"en": "medium format 44 × 33", "de": "Mittelformat 44 × 33"}, 43.8, 32.9),
    ({"en": "APS-H (crop 1.3)", "de": "APS-H (Crop 1.3)"}, 27.9, 18.6),
    ({"en": "APS-C (crop 1.5)", "de": "APS-C (Crop 1.5)"}, 23.5, 15.6),
    ({"en": "APS-C (crop 1.6)", "de": "APS-C (Crop 1.6)"}, 22.3, 14.9),
    ({"en": "1\" type", "de": "1\"-Typ"}, 13.2, 8.8),
    ({"en": "2/3\"", "de": "2/3\""}, 8.8, 6.6),
    ({"en": "1/1.3\"", "de": "1/1.3\""}, 9.6, 7.2),
    ({"en": "6 × 6 film", "de": "Film 6 × 6"}, 56, 56),
    ({"en": "6 × 7 film", "de": "Film 6 × 7"}, 70, 56),
]
SENSOR_HEADERS = {"en": ["format", "width [mm]", "height [mm]", "diagonal [mm]"],
                  "de": ["Format", "Breite [mm]", "Höhe [mm]", "Diagonale [mm]"]}


def angle_at_ratio(image, focal, ratio):
    """The angle of view across IMAGE of a thin lens focused at the repro. ratio
    1:RATIO, seen from the lens: the subject field image × ratio is
    focal × (ratio + 1) in front of it."""
    return math.degrees(2 * math.atan(image * ratio / (2 * focal * (ratio + 1))))


def sensor_diagonal(width, height):
    return math.hypot(width, height)


def two(x):
    return f"{x:.2f}"


# Further numbers the guides quote that are worked out here (each must
# appear in both guides, as written).
QUOTED = {
    # The macro task's angle of view at 1:1 (the window shows 20.41, for infinity).
    "macro angle at 1:1": two(angle_at_ratio(36, 100, 1)),
    # The Samsung A55 preset's width and height give this diagonal (the preset says 10.12).
    "A55 diagonal": two(sensor_diagonal(8.16, 6.12)),
    # The focal length that fills the frame's height (24 mm) with a 30 m building from 100 m.
    "building focal length": f"{100_000 / (30_000 / 24 + 2):.1f}",
    # Half the circle of confusion of the full-frame diagonal.
    "half circle": f"{43.27 / 1500 / 2:.4f}",
    # The hyperfocal point of 50 mm f/8 on the full-frame diagonal, seen from
    # the sensor, in metres: the hyperfocal distance plus the focal length.
    "hyperfocal point": f"{(50 * 50 / (8 * (43.27 / 1500)) + 50 + 50) / 1000:.5f}",
}


def exact_limits(image, focal, f_number, distance):
    """Near and far limit (mm, from the sensor) of a thin lens focused at DISTANCE
    (mm, sensor to subject), the sensor fixed; far is infinite when no far
    point blurs to the circle of confusion."""
    coc = image / 1500
    aperture = focal / f_number
    # Object distance u and image distance v: u + v = distance, 1/u + 1/v = 1/focal,
    # u the larger root (the subject is at least as far as the sensor from the lens).
    u = distance / 2 * (1 + math.sqrt(1 - 4 * focal / distance))
    v = distance - u
    # A point whose image lies at v' blurs to aperture × |v' − v| / v' on the sensor.
    v_near = v * aperture / (aperture - coc)
    v_far = v * aperture / (aperture + coc)
    near = v_near * focal / (v_near - focal) + v
    far = math.inf if v_far <= focal else v_far * focal / (v_far - focal) + v
    return near, far


class Session:
    def __init__(self, program):
        self.program = program

    def limits(self, situation, scale):
        """The near and far limit as the boxes show them, and the distance box."""
        ops = [("EditBildGroesse", situation["image"] * scale),
               ("EditBrennweite", situation["focal"] * scale),
               ("EditBlende", situation["f"])]
        if "ratio" in situation:
            ops.append(("EditVergrFaktor", situation["ratio"]))
        else:
            ops.append(("EditDistanz", situation["distance"] * scale))
        lines = "".join(json.dumps({"op": "type", "box": box, "text": f"{value:g}"}) + "\n"
                        for box, value in ops)
        done = subprocess.run([self.program], input=lines, capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0:
            sys.exit(f"{self.program} ended with {done.returncode}: {done.stderr.strip()}")
        boxes = json.loads(done.stdout.splitlines()[-1])["boxes"]
        return tuple(boxes[b]["text"] for b in ("EditMinDistanz", "EditMaxDistanz", "EditDistanz"))


def number(text):
    return math.inf if text == "∞" else float(text)


def metres(mm):
    return "∞" if math.isinf(mm) else f"{mm / 1000:.3f} m"


def depth_text(mm):
    if math.isinf(mm):
        return "∞"
    if mm >= 1000:
        return f"{mm / 1000:.3f} m"
    return f"{mm:.2f} mm" if mm < 10 else f"{mm:.1f} mm"


def off_by(shown, exact):
    """How far SHOWN is from EXACT, in per cent, with its sign."""
    if math.isinf(shown) and math.isinf(exact):
        return ""
    p = 100 * (shown / exact - 1)
    text = f"{abs(p):.1f}" if abs(p) < 10 else f"{abs(p):.0f}"
    return f" ({'−' if p < 0 else '+'}{text} %)"


def accuracy_rows(session):
    rows = []
    for s in SITUATIONS:
        shown = session.limits(s, 1)
        near_k, far_k, _ = session.limits(s, SCALE)
        # Scaled by 1000, the boxes' metres are millimetres of the situation.
        near, far = number(near_k), number(far_k)
        distance = number(shown[2]) * 1000
        e_near, e_far = exact_limits(s["image"], s["focal"], s["f"], distance)
        rows.append({"situation": s, "shown": shown, "near": near, "far": far,
                     "exact": (e_near, e_far), "distance": shown[2]})
    return rows


def accuracy_table(rows, lang):
    lines = ["| " + " | ".join(HEADERS[lang]) + " |", "|" + "---|" * len(HEADERS[lang])]
    for r in rows:
        s = r["situation"]
        e_near, e_far = r["exact"]
        depth, e_depth = r["far"] - r["near"], e_far - e_near
        near_text, far_text, _ = r["shown"]
        lens = f"{s['focal']:g} mm f/{s['f']:g}"
        cells = [s[lang], lens, f"{r['distance']} m",
                 f"{near_text} m{off_by(r['near'], e_near)}", metres(e_near),
                 (far_text if far_text == "∞" else f"{far_text} m") + off_by(r["far"], e_far),
                 metres(e_far), depth_text(depth) + off_by(depth, e_depth), depth_text(e_depth)]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def sensor_table(lang):
    lines = ["| " + " | ".join(SENSOR_HEADERS[lang]) + " |", "|---|---|---|---|"]
    for names, width, height in SENSORS:
        lines.append(f"| {names[lang]} | {width:g} | {height:g} | "
                     f"{two(sensor_diagonal(width, height))} |")
    return "\n".join(lines)


# A table's lines; empty between the two marks before the first --write.
BLOCK = re.compile(r"(<!-- accuracy\.py: (\w+) -->\n)((?:(?!<!-- ).*\n)*)(<!-- accuracy\.py: end -->)")


def renewed(text, tables):
    """TEXT with its tables replaced, and the names of the tables it has."""
    found = []

    def replace(m):
        found.append(m.group(2))
        table = tables.get(m.group(2))
        return m.group(1) + (table + "\n" if table is not None else m.group(3)) + m.group(4)
    return BLOCK.sub(replace, text), found


def run(session_program, write):
    """Renews (WRITE) or checks the tables of every guide; a list of problems."""
    rows = accuracy_rows(Session(session_program))
    problems = []
    for lang, path in GUIDES.items():
        if not os.path.exists(path):
            problems.append(f"{path} is missing")
            continue
        tables = {"accuracy": accuracy_table(rows, lang), "sensors": sensor_table(lang)}
        with open(path, encoding="utf-8") as f:
            text = f.read()
        new, found = renewed(text, tables)
        problems += [f"{os.path.basename(path)} has no table {name}"
                     for name in tables if name not in found]
        if write and new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
            print(f"{path}: tables renewed")
        elif not write and new != text:
            problems.append(f"{os.path.basename(path)}: a table is out of date; "
                            f"run {os.path.basename(__file__)} SESSION --write")
        for what, value in QUOTED.items():
            if not re.search(rf"(?<![0-9.]){re.escape(value)}(?![0-9])", new):
                problems.append(f"{os.path.basename(path)} does not quote {value} ({what})")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("session", help="the built lumivar-session")
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    args = parser.parse_args()
    problems = run(os.path.abspath(args.session), args.write)
    for p in problems:
        print(f"FAIL: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
