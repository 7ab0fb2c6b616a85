# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Fails when a CTest run skipped anything: python3 no-skips.py JUNIT.xml LABEL

JUNIT.xml is what `ctest --output-junit` wrote. A test counts as skipped when
CTest did not run it or marked it skipped or disabled (SKIP_RETURN_CODE,
SKIP_REGULAR_EXPRESSION: a GoogleTest GTEST_SKIP, DISABLED), and when it passed
but its output says part of it was skipped (a Qt Test QSKIP line, an end-to-end
script's "SKIP:" line). Each is listed with its reason, the skip line of its
output. Exit status 1 when any was skipped, 2 when the file cannot be read.
CI (CI=true) runs this after every suite: there no test may pass by skipping.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# Lines that say a test, or a part of it, did not run: Qt Test's "SKIP   :",
# GoogleTest's "[  SKIPPED ]", the end-to-end scripts' "SKIP:" and "SKIPPED:".
SKIP_LINE = re.compile(r"^(SKIP\s+:|SKIP:|SKIPPED:|\[  SKIPPED \] (?!\d+ tests?,))")


def reason(case):
    out = case.findtext("system-out") or ""
    lines = [line.strip() for line in out.splitlines() if SKIP_LINE.match(line.strip())]
    if lines:
        return "; ".join(lines[:3])
    skipped = case.find("skipped")
    if skipped is not None and skipped.get("message"):
        return skipped.get("message")
    tail = [line.strip() for line in out.splitlines() if line.strip()]
    return tail[-1] if tail else "no output"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, label = sys.argv[1:]
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print(f"no-skips.py: cannot read {label}'s test report {path}: {error}", file=sys.stderr)
        return 2
    found = []
    for case in cases:
        status = case.get("status", "")
        if status != "run" or case.find("skipped") is not None:
            found.append(f"{case.get('name')} ({status or 'skipped'}): {reason(case)}")
        elif case.find("failure") is None:
            text = case.findtext("system-out") or ""
            if any(SKIP_LINE.match(line.strip()) for line in text.splitlines()):
                found.append(f"{case.get('name')} (passed, part skipped): {reason(case)}")
    if found:
        print(f"no-skips.py: {label}: {len(found)} test(s) skipped, which CI does not allow:", file=sys.stderr)
        for line in found:
            print(f"  {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
