#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""scripts/lib/no-skips.py, on CTest JUnit reports written here: every way a
test skips is found and named with its reason, and a report of tests that ran
whole passes. Usage: no_skips_test.py SCRIPT"""
import os
import subprocess
import sys
import tempfile

CASE = '<testcase name="{name}" status="{status}">{inner}<system-out>{out}</system-out></testcase>'

# name, status, extra element, output, the reason the check must name (None: not a skip)
CASES = [
    ("rc77", "notrun", '<skipped message="SKIP_RETURN_CODE=77"/>',
     "SKIPPED: Orca already runs for this user\n", "SKIPPED: Orca already runs"),
    ("gtest", "notrun", '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>',
     "[ RUN      ] A.B\n[  SKIPPED ] A.B (0 ms)\n", "[  SKIPPED ] A.B"),
    ("disabled", "disabled", "", "", "disabled"),
    ("qskip", "run", "", "PASS   : T::a()\nSKIP   : T::b() this fault cannot be arranged here\n",
     "this fault cannot be arranged here"),
    ("script", "run", "", "window up\nSKIP: no mount namespace\nall done\n", "SKIP: no mount namespace"),
    ("whole", "run", "", "[  PASSED  ] 3 tests.\nskipped lines: 0\nSKIPPING is a word\n", None),
]


def report(cases):
    body = "".join(CASE.format(name=n, status=s, inner=i, out=o) for n, s, i, o, _ in cases)
    handle, path = tempfile.mkstemp(suffix=".xml")
    with os.fdopen(handle, "w") as out:
        out.write(f"<testsuite>{body}</testsuite>")
    return path


def check(script, cases):
    path = report(cases)
    try:
        return subprocess.run([sys.executable, script, path, "test"], capture_output=True, text=True)
    finally:
        os.unlink(path)


def main():
    script = sys.argv[1]
    failures = []
    for case in CASES:
        name, reason = case[0], case[4]
        done = check(script, [case])
        if reason is None:
            if done.returncode != 0:
                failures.append(f"{name}: taken for a skip: {done.stderr.strip()}")
        elif done.returncode != 1 or name not in done.stderr or reason not in done.stderr:
            failures.append(f"{name}: exit {done.returncode}, not named with \"{reason}\": {done.stderr.strip()!r}")
    # All together: each skip listed once, the whole test not at all.
    done = check(script, CASES)
    listed = [line for line in done.stderr.splitlines() if line.startswith("  ")]
    if done.returncode != 1 or len(listed) != len(CASES) - 1:
        failures.append(f"together: exit {done.returncode}, listed {listed}")
    unreadable = subprocess.run([sys.executable, script, "/nonexistent.xml", "test"], capture_output=True, text=True)
    if unreadable.returncode != 2:
        failures.append(f"a missing report: exit {unreadable.returncode}, not 2")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
