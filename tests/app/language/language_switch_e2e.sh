#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The language button end to end, on a real X display (run under xvfb-run):
#
#   language_switch_e2e.sh PROGRAM MODULE REAPER
#
# PROGRAM and its English MODULE are copied into a folder whose path holds
# blanks, quotes, "$", an umlaut, a byte that is no UTF-8 and a control byte.
# The program is started there in the C locale with a fresh config folder,
# and the language button is clicked with the mouse. Checked: the override "ENU" is stored under exactly that path,
# the old instance ends with exit code 0, a new instance of the same file
# shows its window, and that window differs from the German one where the
# button is; clicking there removes the override and brings back the German
# window. Last, with a config folder that cannot be created, a click still
# restarts the program, in German.
#
# REAPER (tests/app/language/reaper.cpp) runs the program as a subreaper, so the
# detached new instances become its children and their exit codes are seen.
set -euo pipefail

program=$1
module=$2
reaper=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY: run under xvfb-run"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumivar-e2e.XXXXXX")
reaper_pid=
cleanup() {
    # The reaper passes SIGTERM on to whatever runs below it.
    if [[ -n $reaper_pid ]]; then
        kill -TERM "$reaper_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$reaper_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$reaper_pid" 2>/dev/null || true
    fi
    local pid
    for pid in ${p1:-} ${p2:-} ${p3:-} ${p4:-} ${p5:-}; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

dir="$tmp/photo tools \$HOME 'q' \"Größe\" "$'\xff\x01'
mkdir -p "$dir"
cp "$program" "$dir/lumivar"
cp "$module" "$dir/lumivar.ENU"
exe="$dir/lumivar"

unset LC_ALL LC_MESSAGES LANGUAGE QT_QPA_PLATFORM
export LANG=C
export XDG_CONFIG_HOME="$tmp/config"
store="$XDG_CONFIG_HOME/Borland/Locales"
exits="$tmp/exits"
: >"$exits"

# The visible top-level windows titled Lumivar.
windows() { xdotool search --onlyvisible --name '^Lumivar$' 2>/dev/null || true; }

# Waits (up to a minute) until the one visible Lumivar window belongs to a
# process other than $1 (X may give the new window the id the old one had) and
# prints "WINDOW PID".
wait_new_window() {
    local old=$1 ids pid deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        ids=$(windows)
        if [[ -n $ids && $(wc -l <<<"$ids") -eq 1 ]]; then
            pid=$(xdotool getwindowpid "$ids" 2>/dev/null || true)
            if [[ -n $pid && $pid != "$old" ]]; then
                echo "$ids $pid"
                return 0
            fi
        fi
        sleep 0.1
    done
    fail "no new Lumivar window (old process: ${old:-none}; visible: $(windows | tr '\n' ' '))"
}

# Waits (up to a minute) until the reaper has logged the end of process $1;
# prints how it ended ("exit 0", "signal 15").
wait_exit() {
    local pid=$1 line deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        line=$(grep -m1 "^$pid " "$exits" || true)
        if [[ -n $line ]]; then
            echo "${line#"$pid "}"
            return 0
        fi
        sleep 0.1
    done
    fail "process $pid did not end"
}

# The pixels of the language button, once the window has settled.
button_pixels() {
    local window=$1 out=$2 previous=$tmp/previous
    xdotool mousemove 1000 700 # no hover highlight
    rm -f "$previous"
    for _ in $(seq 30); do
        sleep 0.1
        import -window "$window" -crop 75x25+8+208 +repage rgb:"$out" 2>/dev/null || continue
        if [[ -f $previous ]] && cmp -s "$out" "$previous"; then
            return 0
        fi
        cp "$out" "$previous"
    done
    fail "the window of $window did not settle"
}

click_language_button() { xdotool mousemove --window "$1" 45 220 click 1; }

# The value line of our program in the store, as the store writes it.
escaped=${exe//\\/\\\\}
escaped=${escaped//\"/\\\"}
escaped=${escaped//$'\x01'/\\x01}
value_line="\"$escaped\"=\"ENU\""

"$reaper" "$exits" "$exe" &
reaper_pid=$!

# 1. German window, no override.
read -r w1 p1 < <(wait_new_window "")
[[ $(readlink "/proc/$p1/exe") == "$exe" ]] || fail "first instance is not $exe"
button_pixels "$w1" "$tmp/german.rgb"

# 2. Click "English": override stored, old instance ends with 0, new one shows.
click_language_button "$w1"
read -r w2 p2 < <(wait_new_window "$p1")
[[ $(wait_exit "$p1") == "exit 0" ]] || fail "first instance did not end with exit code 0"
grep -qxF -- "$value_line" "$store" || fail "override ENU not stored under the program path"
[[ $(readlink "/proc/$p2/exe") == "$exe" ]] || fail "new instance is not $exe"
button_pixels "$w2" "$tmp/english.rgb"
! cmp -s "$tmp/german.rgb" "$tmp/english.rgb" || fail "new window still shows the German button"

# 3. Click "Deutsch": override removed, German again.
click_language_button "$w2"
read -r w3 p3 < <(wait_new_window "$p2")
[[ $(wait_exit "$p2") == "exit 0" ]] || fail "second instance did not end with exit code 0"
! grep -qF -- "\"$escaped\"=" "$store" || fail "override not removed"
[[ $(readlink "/proc/$p3/exe") == "$exe" ]] || fail "third instance is not $exe"
button_pixels "$w3" "$tmp/german-again.rgb"
cmp -s "$tmp/german.rgb" "$tmp/german-again.rgb" || fail "third window is not German"

# 4. A config folder that cannot be created: nothing stored, still restarts.
kill -TERM "$p3"
wait_exit "$p3" >/dev/null
wait "$reaper_pid" || true
reaper_pid=
: >"$tmp/file"
export XDG_CONFIG_HOME="$tmp/file/config"
"$reaper" "$exits" "$exe" &
reaper_pid=$!
read -r w4 p4 < <(wait_new_window "")
click_language_button "$w4"
read -r w5 p5 < <(wait_new_window "$p4")
[[ $(wait_exit "$p4") == "exit 0" ]] || fail "instance without a store did not end with 0"
button_pixels "$w5" "$tmp/german-unstored.rgb"
cmp -s "$tmp/german.rgb" "$tmp/german-unstored.rgb" || fail "restart without a store is not German"

echo "PASS: language switch end to end in '$dir'"
