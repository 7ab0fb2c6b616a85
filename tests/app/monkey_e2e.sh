#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# A monkey at the built program on a real X display (run it inside xvfb-run):
#
#   monkey_e2e.sh PROGRAM [ACTIONS]
#
# xdotool sends ACTIONS (default 250) random key presses, texts, clicks,
# copies and pastes (clipboard and middle button) and preset menu choices to
# the window, while a background loop answers every error box (a dialog
# window of the process captioned Lumivar/lumivar) with Return, Escape or
# Space. The language button is never clicked, and Space is never pressed in
# the window (on the focused language button it would restart the program).
# Every 50 actions and at the end: the process still runs and its window is
# mapped at 530 x 239. At the end no error box or menu is left, and closing
# the window as a window manager does ends the process with exit code 0.
#
# Seeded: the seed is printed and LUMIVAR_MONKEY_SEED repeats the actions.
# A wall-clock cap stops the actions early (a safety stop, not a check).
set -uo pipefail

program=$1
actions=${2:-250}
here=$(cd "$(dirname "$0")" && pwd)
seed=${LUMIVAR_MONKEY_SEED:-$(((RANDOM << 15) | RANDOM))}
RANDOM=$seed # only this shell draws from it, never a subshell
cap_seconds=25

fail() {
    echo "FAIL: $* (seed $seed)" >&2
    if ((${#log[@]} > 0)); then
        echo "last actions:" >&2
        printf '  %s\n' "${log[@]}" >&2
    fi
    exit 1
}

for tool in xdotool xwininfo xprop python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY: run under xvfb-run"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumivar-monkey.XXXXXX")
pid=
dismisser=
cleanup() {
    touch "$tmp/stop"
    if [[ -n $dismisser ]]; then
        for _ in $(seq 30); do kill -0 "$dismisser" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$dismisser" 2>/dev/null || true
    fi
    [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

log=()
note() {
    log+=("$*")
    ((${#log[@]} > 20)) && log=("${log[@]:1}")
}

xdo() { timeout 5 xdotool "$@" 2>/dev/null; }

# Waits up to a minute for a command to succeed; returns as soon as it does.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# The test means the X server: a platform chosen by the caller is dropped.
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$tmp/config" # no language override from elsewhere
"$program" >"$tmp/output" 2>&1 &
pid=$!

main=
main_window() {
    main=$(xdo search --onlyvisible --pid "$pid" --name '^Lumivar$' | head -1)
    [[ -n $main ]] || ! kill -0 "$pid" 2>/dev/null
}
wait_until main_window
if [[ -z $main ]]; then
    kill -0 "$pid" 2>/dev/null && fail "the program mapped no window within a minute"
    fail "the program ended without a window ($(tail -3 "$tmp/output"))"
fi

# The error boxes of the process now on screen: its dialog windows.
boxes() {
    local id
    for id in $(xdo search --onlyvisible --pid "$pid" --name '[Ll]umivar'); do
        [[ $id == "$main" ]] && continue
        timeout 5 xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
            echo "$id"
    done
}

# Answers every error box that shows, each try with the next of three keys,
# until told to stop; notes each box once in boxes, each key in answers.
dismiss_loop() {
    local id keys=(Return Escape space) n=0
    : >"$tmp/boxes"
    : >"$tmp/answers"
    while [[ ! -e $tmp/stop ]] && kill -0 "$pid" 2>/dev/null; do
        for id in $(boxes); do
            grep -qx "$id" "$tmp/boxes" || echo "$id" >>"$tmp/boxes"
            xdo key --window "$id" "${keys[n++ % 3]}"
            echo "$id" >>"$tmp/answers"
        done
        sleep 0.05
    done
}
dismiss_loop &
dismisser=$!

# One fault for certain before the monkey starts: a distance and a focal
# length, then the focal length "+NAN".
xdo mousemove --window "$main" 380 34 click --delay 0 1 key --delay 1 ctrl+a type -- 5
xdo mousemove --window "$main" 380 66 click --delay 0 1 key --delay 1 ctrl+a type -- 50
xdo key --delay 1 ctrl+a type -- +NAN
box_answered() { [[ -s $tmp/boxes && -z $(boxes) ]]; }
wait_until box_answered
[[ -s $tmp/boxes ]] || fail "a NaN focal length showed no error box"
[[ -z $(boxes) ]] || fail "the error box of a NaN focal length was not dismissed"

check_window() {
    local info
    kill -0 "$pid" 2>/dev/null || fail "the program ended ($(tail -3 "$tmp/output"))"
    [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) != Z ]] || fail "the program ended"
    info=$(timeout 5 xwininfo -id "$main" 2>&1) || fail "the window is gone: $info"
    grep -q 'Width: 530$' <<<"$info" || fail "window width: $(grep Width <<<"$info")"
    grep -q 'Height: 239$' <<<"$info" || fail "window height: $(grep Height <<<"$info")"
    grep -q 'Map State: IsViewable' <<<"$info" || fail "the window is no longer mapped"
}

# Where things are in the window (its fixed layout).
input_boxes=("96 24" "96 56" "320 24" "320 56" "320 88" "320 120")
buttons=("448 24" "448 88" "448 208") # Berechnen, Berechnen, Neustart: not the language button
keys=(BackSpace BackSpace Delete Delete Left Right Home End shift+Left shift+Home Tab Tab
      shift+ISO_Left_Tab ctrl+a ctrl+z ctrl+shift+z ctrl+y ctrl+c ctrl+x ctrl+v shift+Insert
      ctrl+BackSpace Return KP_Enter Escape Up Down)
tokens=(0 1 2 5 7 9 00 12 3.5 . "," e E + - e+ e- INF NAN +INF -INF +NAN -NAN 1e400 1e160 1e306
        -1 x 50 8 36)
menu_keys=(Down Down Down Up Right Right Left Return Escape)

# A point inside the box at "X Y" (121 x 21), in px and py.
point_in_box() {
    local x y
    read -r x y <<<"$1"
    px=$((x + 2 + RANDOM % 117))
    py=$((y + 2 + RANDOM % 17))
}

# Keys go to the window unless an error box holds the focus.
keep_focus() {
    local focus
    focus=$(xdo getwindowfocus)
    [[ $focus == "$main" ]] && return
    [[ -n $(boxes) ]] && return
    xdo windowfocus "$main"
}

declare -A done_by_kind=()
SECONDS=0
count=0
for ((count = 0; count < actions; count++)); do
    if ((SECONDS > cap_seconds)); then
        echo "wall-clock cap reached after $count of $actions actions"
        break
    fi
    kind=$((RANDOM % 100))
    if ((kind < 22)); then
        text=
        for ((i = 0, n = 1 + RANDOM % 3; i < n; i++)); do text+=${tokens[RANDOM % ${#tokens[@]}]}; done
        note "type $text"
        done_by_kind[type]=$((${done_by_kind[type]:-0} + 1))
        keep_focus
        xdo type --delay 1 -- "$text"
    elif ((kind < 44)); then
        key=${keys[RANDOM % ${#keys[@]}]}
        note "key $key"
        done_by_kind[key]=$((${done_by_kind[key]:-0} + 1))
        keep_focus
        xdo key --delay 1 "$key"
    elif ((kind < 58)); then
        # A left click anywhere but on the language button (8,208 75x25).
        while :; do
            px=$((RANDOM % 530)) py=$((RANDOM % 239))
            ((px >= 4 && px < 88 && py >= 204 && py < 238)) || break
        done
        note "click $px $py"
        done_by_kind[click]=$((${done_by_kind[click]:-0} + 1))
        xdo mousemove --window "$main" "$px" "$py" click --delay 0 1
    elif ((kind < 66)); then
        read -r bx by <<<"${buttons[RANDOM % ${#buttons[@]}]}"
        note "button at $bx $by"
        done_by_kind[button]=$((${done_by_kind[button]:-0} + 1))
        xdo mousemove --window "$main" $((bx + 37)) $((by + 12)) click --delay 0 1
    elif ((kind < 80)); then
        # Copy from one box, paste into another: the clipboard, or the
        # selection with the middle button.
        point_in_box "${input_boxes[RANDOM % 6]}"
        fx=$px fy=$py
        point_in_box "${input_boxes[RANDOM % 6]}"
        if ((RANDOM % 3)); then
            paste=(ctrl+v)
            ((RANDOM % 2)) && paste=(ctrl+a ctrl+v)
            note "copy at $fx $fy, paste at $px $py: ${paste[*]}"
            xdo mousemove --window "$main" "$fx" "$fy" click --delay 0 1 key --delay 1 ctrl+a ctrl+c \
                mousemove --window "$main" "$px" "$py" click --delay 0 1 key --delay 1 "${paste[@]}"
        else
            note "select at $fx $fy, middle click at $px $py"
            xdo mousemove --window "$main" "$fx" "$fy" click --repeat 2 --delay 0 1 \
                mousemove --window "$main" "$px" "$py" click --delay 0 2
        fi
        done_by_kind[paste]=$((${done_by_kind[paste]:-0} + 1))
    else
        # The preset menu of the image-size box (or now and then the edit
        # menu of another box): wander with keys, perhaps choose, Escape.
        if ((RANDOM % 5)); then
            point_in_box "96 56"
            what="preset menu"
        else
            point_in_box "${input_boxes[RANDOM % 6]}"
            what="context menu"
        fi
        path=()
        for ((i = 0, n = 1 + RANDOM % 8; i < n; i++)); do path+=("${menu_keys[RANDOM % ${#menu_keys[@]}]}"); done
        note "$what at $px $py: ${path[*]}"
        done_by_kind[menu]=$((${done_by_kind[menu]:-0} + 1))
        xdo mousemove --window "$main" "$px" "$py" click --delay 0 3
        sleep 0.05 # the menu opens and grabs the keyboard
        xdo key --delay 5 "${path[@]}" Escape Escape
    fi
    ((count % 50 == 49)) && check_window
done
elapsed=$SECONDS
note "end of actions"

# Whatever menu is still open closes with Escape; the loop answers the
# boxes still on screen.
xdo key Escape Escape
no_boxes() { [[ -z $(boxes) ]]; }
wait_until no_boxes
no_boxes || fail "an error box is still open"
touch "$tmp/stop"
wait "$dismisser"
dismisser=
check_window
others=
for id in $(xdo search --onlyvisible --pid "$pid" ''); do
    [[ $id == "$main" ]] && continue
    timeout 5 xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" && others+=" $id"
done
[[ -z $others ]] || fail "windows of the program still shown:$others"

# Closing the window ends the process with exit code 0.
python3 "$here/xclose.py" "$main"
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_until ended || fail "the program still runs a minute after its window was closed"
wait "$pid"
code=$?
pid=
[[ $code -eq 0 ]] || fail "exit code $code after closing the window"

summary=
for kind in "${!done_by_kind[@]}"; do summary+=" $kind ${done_by_kind[$kind]}"; done
echo "monkey end to end: seed $seed, $count actions in ${elapsed} s:$summary;" \
    "error boxes $(wc -l <"$tmp/boxes"), keys to boxes $(wc -l <"$tmp/answers"): passed"
