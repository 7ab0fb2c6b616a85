#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# End to end under an X server (run it inside xvfb-run): the built program
# maps a 530 x 239 window titled "Lumivar" although its command line asks for
# another platform, a second instance runs beside it, and closing each window
# ends its process with exit code 0.
# Usage: window_e2e.sh PROGRAM
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The instances this test started; whatever still runs at the end is killed.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumivar-window.XXXXXX")
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill -KILL "$pid" 2>/dev/null
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# Waits up to a minute (from the start of the program) for the mapped window
# of a pid; prints its id, or nothing once the time is up or the process ended.
window_deadline=
window_of() {
    local pid=$1 id=
    while ((SECONDS < window_deadline)); do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Lumivar$' 2>/dev/null | head -1)
        [[ -n $id ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$id"
}

check_window() {
    local id=$1 info
    info=$(xwininfo -id "$id")
    grep -q 'Width: 530$' <<<"$info" || fail "window width: $(grep Width <<<"$info")"
    grep -q 'Height: 239$' <<<"$info" || fail "window height: $(grep Height <<<"$info")"
    grep -q 'Map State: IsViewable' <<<"$info" || fail "window is not viewable"
    [[ $(xdotool getwindowname "$id") == Lumivar ]] || fail "title is not Lumivar"
}

close_and_wait() { # closes a window like a window manager and checks the exit code
    local pid=$1 id=$2 code deadline=$((SECONDS + 60))
    python3 "$here/xclose.py" "$id"
    while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "process $pid still runs a minute after its window was closed"
        return
    fi
    wait "$pid"
    code=$?
    [[ $code -eq 0 ]] || fail "exit code $code after closing the window"
}

# Arguments that Qt would act on, and others: all are ignored. The test means
# the X server: a platform chosen by the caller's environment is dropped.
window_deadline=$((SECONDS + 60))
env -u QT_QPA_PLATFORM "$program" -platform offscreen --nonsense >"$tmp/first" 2>&1 &
first=$!
env -u QT_QPA_PLATFORM "$program" "$program" -style windows >"$tmp/second" 2>&1 &
second=$!
started=("$first" "$second")
first_window=$(window_of "$first")
second_window=$(window_of "$second")
no_window() { # which instance, its pid, its output
    if kill -0 "$2" 2>/dev/null; then
        fail "the $1 instance mapped no window within a minute"
    else
        wait "$2"
        fail "the $1 instance ended with exit code $? and no window: $(cat "$3")"
    fi
}
[[ -n $first_window ]] || no_window first "$first" "$tmp/first"
[[ -n $second_window ]] || no_window second "$second" "$tmp/second"
[[ -n $first_window ]] && check_window "$first_window"
[[ -n $second_window ]] && check_window "$second_window"
[[ -n $first_window ]] && close_and_wait "$first" "$first_window"
[[ -n $second_window ]] && close_and_wait "$second" "$second_window"

((failures == 0)) && echo "window end to end: passed"
exit $((failures > 0))
