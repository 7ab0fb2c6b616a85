#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The language button end to end, on a real X display (run under xvfb-run):
#
#   language_switch_e2e.sh PROGRAM MODULE REAPER DIEATSTART
#
# PROGRAM and its English MODULE are copied into a folder whose path holds
# blanks, quotes, "$", an umlaut, a byte that is no UTF-8 and a control byte.
# The program is started there in the C locale with a fresh config folder,
# and the language button is clicked with the mouse. Checked: the override "ENU" is stored under exactly that path,
# the old instance ends with exit code 0, a new instance of the same file
# shows its window, and that window differs from the German one where the
# button is; clicking there stores "DEU" and brings back the German window.
# With LANG=en_US.UTF-8 the first window is English, "Deutsch" gives German
# and "English" there English again; with en_GB.UTF-8 the first window is
# English. A program file replaced while it runs (an upgrade) restarts into
# the new file. Last, the faults through the real button: a config folder
# that cannot be made, the store's lock held by another process, a damaged
# module, a new instance that dies at start (DIEATSTART preloaded, armed once
# the first window is up), a write-protected store file (run without the
# capability to override file modes), a missing module in a folder whose name
# is markup, a read-only and a full config folder: each shows the error box of
# the running instance, which keeps its window and values and leaves the store
# as it was.
#
# REAPER (tests/app/language/reaper.cpp) runs the program as a subreaper, so the
# detached new instances become its children and their exit codes are seen.
set -euo pipefail

program=$1
module=$2
reaper=$3
dieatstart=$(realpath "$4")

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
    for pid in ${p1:-} ${p2:-} ${p3:-} ${p:-} ${holder:-}; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

dir="$tmp/photo tools \$HOME 'q' \"Größe\" "$'\xff\x01'
mkdir -p "$dir"
cp "$program" "$dir/lumivar"
cp "$module" "$dir/lumivar.ENU"
cp "$module" "$dir/lumivar.EN"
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

# WINDOW OUT [IMPORT OPTIONS...]: the window's pixels once they have settled
# (two shots alike), with the pointer away from it (no hover highlight).
settled_pixels() {
    local window=$1 out=$2 previous=$tmp/previous
    shift 2
    xdotool mousemove 1000 700
    rm -f "$previous"
    for _ in $(seq 30); do
        sleep 0.1
        import -window "$window" "$@" rgb:"$out" 2>/dev/null || continue
        if [[ -f $previous ]] && cmp -s "$out" "$previous"; then
            return 0
        fi
        cp "$out" "$previous"
    done
    fail "the window of $window did not settle"
}
# The pixels of the language button, which tell the window's language.
button_pixels() { settled_pixels "$1" "$2" -crop 75x25+8+208 +repage; }
# The whole window, values included.
window_pixels() { settled_pixels "$1" "$2"; }

click_language_button() { xdotool mousemove --window "$1" 45 220 click 1; }

# Clicks the language button of WINDOW (process PID) and expects the switch:
# the old instance ends with 0, CODE is stored under the program path, and
# the new instance runs the program file with a button that looks like
# EXPECTED. Sets w and p to the new window and process.
switch_language() {
    local window=$1 pid=$2 code=$3 expected=$4 label=$5
    click_language_button "$window"
    read -r w p < <(wait_new_window "$pid")
    [[ $(wait_exit "$pid") == "exit 0" ]] || fail "$label: the old instance did not end with 0"
    grep -qxF -- "\"$escaped\"=\"$code\"" "$store" || fail "$label: $code not stored"
    [[ $(readlink "/proc/$p/exe") == "$exe" ]] || fail "$label: the new instance is not $exe"
    button_pixels "$w" "$tmp/now.rgb"
    cmp -s "$expected" "$tmp/now.rgb" || fail "$label: the new window is not as expected"
}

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

# 3. Click "Deutsch": German by choice, German again.
switch_language "$w2" "$p2" DEU "$tmp/german.rgb" "Deutsch"


# From here on each run starts the program below a fresh reaper.
stop_run() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || true
    wait_exit "$pid" >/dev/null
    [[ -z $reaper_pid ]] || wait "$reaper_pid" || true
    reaper_pid=
}
start_run() { # starts the program below a fresh reaper
    : >"$exits"
    "$reaper" "$exits" "$exe" &
    reaper_pid=$!
}
first_window() { # EXPECTED LABEL: a fresh run's first window, its button as EXPECTED
    start_run
    read -r w p < <(wait_new_window "")
    button_pixels "$w" "$tmp/now.rgb"
    cmp -s "$1" "$tmp/now.rgb" || fail "$2: the first window's language is not as expected"
}
# A fault: clicks the language button of WINDOW (process PID) and expects the
# error box of that same process, within the lock retry and some slack; the
# box is shot to SHOT and confirmed; then the window is still there, its
# pixels (values included) as before, and no other instance was started.
expect_error_box() {
    local window=$1 pid=$2 shot=$3 ids box=
    # The button takes the focus (pressed, released elsewhere), as the click
    # will give it; the box hands it back.
    xdotool mousemove --window "$window" 45 220 mousedown 1 mousemove 1000 700 mouseup 1
    window_pixels "$window" "$tmp/before.rgb"
    click_language_button "$window"
    for _ in $(seq 150); do
        ids=$(windows | grep -vx "$window" || true)
        if [[ -n $ids ]]; then
            box=$(head -n1 <<<"$ids")
            break
        fi
        sleep 0.1
    done
    [[ -n $box ]] || fail "no error box for $shot"
    [[ $(xdotool getwindowpid "$box") == "$pid" ]] || fail "the box of $shot is not from $pid"
    sleep 0.5
    import -window "$box" "$shot" 2>/dev/null || true
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    for _ in $(seq 100); do
        [[ $(windows | wc -l) -eq 1 ]] && break
        sleep 0.1
    done
    [[ $(windows) == "$window" ]] || fail "after the box of $shot: windows $(windows | tr '\n' ' ')"
    kill -0 "$pid" || fail "the program ended after the box of $shot"
    [[ $(wc -l <"$exits") -eq 1 ]] || fail "an instance started or ended for $shot: $(cat "$exits")"
    window_pixels "$window" "$tmp/after.rgb"
    cmp -s "$tmp/before.rgb" "$tmp/after.rgb" || fail "the window changed after the box of $shot"
}
type_value() { xdotool mousemove --window "$1" 250 40 click 1 type 50; } # a value in a box

stop_run "$p"

# 4. English desktop: English first; "Deutsch" gives German (DEU stored),
#    "English" there gives English again.
export LANG=en_US.UTF-8
rm -rf "$XDG_CONFIG_HOME"
first_window "$tmp/english.rgb" "en_US"
switch_language "$w" "$p" DEU "$tmp/german.rgb" "en_US, Deutsch"
switch_language "$w" "$p" ENU "$tmp/english.rgb" "en_US, English"
stop_run "$p"

# 5. British desktop, nothing stored: English through lumivar.EN.
export LANG=en_GB.UTF-8
rm -rf "$XDG_CONFIG_HOME"
first_window "$tmp/english.rgb" "en_GB"
stop_run "$p"

# 6. Faults through the real button, German window (C locale).
export LANG=C
shots=${LUMIVAR_E2E_SHOTS:-$tmp}
mkdir -p "$shots"

# 6a. Config folder below a file: the key cannot be made.
: >"$tmp/file"
export XDG_CONFIG_HOME="$tmp/file/config"
start_run
read -r w p < <(wait_new_window "")
type_value "$w"
expect_error_box "$w" "$p" "$shots/fault-folder-is-a-file.png"
stop_run "$p"
export XDG_CONFIG_HOME="$tmp/config"
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME/Borland"
printf '; mine\r\n"/opt/other"="ENU"' >"$store"
cp "$store" "$tmp/store-before"

# 6b. The store's lock held by another process: the box comes after the retry.
start_run
read -r w p < <(wait_new_window "")
type_value "$w"
# The lock's holder is the process that is killed: no child of it keeps the
# lock, or this script's output, open.
(exec 9<"$XDG_CONFIG_HOME/Borland" && flock 9 && exec sleep 120) &
holder=$!
sleep 0.5
expect_error_box "$w" "$p" "$shots/fault-locked.png"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
cmp -s "$store" "$tmp/store-before" || fail "locked: the store changed"

# 6c. A damaged English module beside the program.
cp "$dir/lumivar.ENU" "$tmp/module"
head -c -3 "$tmp/module" >"$dir/lumivar.ENU"
expect_error_box "$w" "$p" "$shots/fault-damaged-module.png"
cp "$tmp/module" "$dir/lumivar.ENU"
cmp -s "$store" "$tmp/store-before" || fail "damaged module: the store changed"

# 6d. A new instance that dies at start: the old one keeps its window, and
#     the store is put back.
stop_run "$p"
export LUMIVAR_E2E_DIE="$tmp/die-armed"
LD_PRELOAD=$dieatstart start_run
read -r w p < <(wait_new_window "")
type_value "$w"
: >"$LUMIVAR_E2E_DIE"
expect_error_box "$w" "$p" "$shots/fault-new-instance-dies.png"
cmp -s "$store" "$tmp/store-before" || fail "new instance died: the store was not put back"
stop_run "$p"
unset LUMIVAR_E2E_DIE

# 6e. The program file replaced while it runs (an upgrade renames a new file
#     over it): the switch starts the new file.
start_run
read -r w p < <(wait_new_window "")
cp "$exe" "$exe.new" && mv "$exe.new" "$exe"
old=$p
click_language_button "$w"
read -r w p < <(wait_new_window "$old")
[[ $(wait_exit "$old") == "exit 0" ]] || fail "upgrade: the old instance did not end with 0"
[[ $(stat -L -c %i "/proc/$p/exe") == $(stat -c %i "$exe") ]] ||
    fail "upgrade: the new instance does not run the new file"
grep -qxF -- "$value_line" "$store" || fail "upgrade: ENU not stored under the program path"
stop_run "$p"

# 6f. A write-protected store file, the program run without the capability
#     to override file modes (as root: dropped from the bounding set).
cp "$tmp/store-before" "$store"
chmod 0444 "$store"
nocap=()
if [[ $(id -u) -eq 0 ]]; then
    nocap=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search --)
fi
: >"$exits"
"${nocap[@]}" "$reaper" "$exits" "$exe" &
reaper_pid=$!
read -r w p < <(wait_new_window "")
type_value "$w"
expect_error_box "$w" "$p" "$shots/fault-write-protected.png"
cmp -s "$store" "$tmp/store-before" || fail "write-protected: the store changed"
[[ $(stat -c %a "$store") == 444 ]] || fail "write-protected: the store's mode changed"
stop_run "$p"
chmod 0644 "$store"

# 6g. The English module missing in a folder whose name is markup: the box
#     shows the name as it is (look at the shot).
markup="$tmp/<b>bold</b> <img src=\"/usr/share/pixmaps/debian-logo.png\">"
mkdir -p "$markup"
cp "$program" "$markup/lumivar"
saved_exe=$exe
exe="$markup/lumivar"
start_run
read -r w p < <(wait_new_window "")
expect_error_box "$w" "$p" "$shots/fault-markup-folder.png"
stop_run "$p"
exe=$saved_exe

# 6h/i. A read-only config folder and a full 64 KiB one, each a tmpfs in a
#       mount namespace of the program's own (needs root or user namespaces).
if unshare -rm true 2>/dev/null || unshare -m true 2>/dev/null; then
    ns=(unshare -m)
    [[ $(id -u) -eq 0 ]] || ns=(unshare -rm)
    mounted() { # OPTIONS SETUP: runs the reaper with a tmpfs on the config folder
        local options=$1 setup=$2
        "${ns[@]}" bash -c 'mount -t tmpfs -o "$1" tmpfs "$2" && mkdir -p "$2/Borland" &&
            printf "; mine\r\n" >"$2/Borland/Locales" && eval "$3" && shift 3 && exec "$@"' \
            _ "$options" "$XDG_CONFIG_HOME" "$setup" "$reaper" "$exits" "$exe" &
        reaper_pid=$!
    }
    for fault in read-only full; do
        : >"$exits"
        if [[ $fault == read-only ]]; then
            mounted size=1m 'mount -o remount,ro "$2"'
        else
            mounted size=64k 'dd if=/dev/zero of="$2/filler" bs=4k 2>/dev/null; true'
        fi
        read -r w p < <(wait_new_window "")
        type_value "$w"
        expect_error_box "$w" "$p" "$shots/fault-$fault.png"
        [[ $(cat "/proc/$p/root$store") == $'; mine\r' ]] || fail "$fault: the store changed"
        ! ls -a "/proc/$p/root$XDG_CONFIG_HOME/Borland" | grep -q '^\.Locales\.' ||
            fail "$fault: a temporary file was left"
        stop_run "$p"
    done
else
    echo "SKIP: no mount namespace for the read-only and full config folders"
fi

echo "PASS: language switch end to end in '$dir'"
