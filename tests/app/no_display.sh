#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Without a display the program says so in plain words and ends with a
# non-zero exit code, instead of Qt's abort.
# Usage: no_display.sh PROGRAM
set -uo pipefail
program=$1
failures=0
check() { # description, then the environment changes
    local what=$1 output code
    shift
    # A program that hangs instead of ending is killed after a minute.
    output=$(timeout -k 5 60 env "$@" "$program" 2>&1 >/dev/null)
    code=$?
    if [[ $code -eq 124 || $code -eq 137 ]]; then
        echo "FAIL ($what): still running after a minute, killed" >&2
        failures=$((failures + 1))
    elif [[ $code -eq 0 || $code -gt 128 ]]; then
        echo "FAIL ($what): exit code $code" >&2
        failures=$((failures + 1))
    fi
    if ! grep -q "no display to open the window on" <<<"$output"; then
        echo "FAIL ($what): message was: $output" >&2
        failures=$((failures + 1))
    fi
}
check "nothing set" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
check "unreachable X display" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:7391
((failures == 0)) && echo "no display: passed"
exit $((failures > 0))
