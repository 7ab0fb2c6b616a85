#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine: wine-run.sh PROGRAM.exe [ARGS...]
#
# The emulator of the Windows build (cmake/mingw-w64.cmake): CTest and test
# discovery run every test program through it. The Wine prefix is
# LUMIVAR_WINEPREFIX, else the build folder's wine/ beside CMakeCache.txt
# (found from the program's folder upwards), else ~/.cache/lumivar/wine. It is
# made on first use, under a lock, so parallel tests wait for one set-up.
# Console programs need no display: DISPLAY is dropped unless
# LUMIVAR_WINE_DISPLAY names one; LUMIVAR_WINE_DISPLAY=xvfb gives the program
# an X server of its own (Xvfb, ended with the program), for tests of windows,
# and a prefix of its own beside the other (wine-x11): the Wine processes of
# one prefix share one desktop, which must not be one without a display, nor
# one whose X server has gone. The exit code is the program's.
#
# wine-run.sh --hold FOLDER / --release FOLDER start and end the wineserver of
# the console prefix for FOLDER's build (the test run's set-up and clean-up):
# started once and kept, it is not stopped and started again between two test
# programs, which is slow and, at the moment it shuts down, can fail the next
# program's start.
set -euo pipefail
usage='usage: wine-run.sh PROGRAM.exe [ARGS...] | --hold FOLDER | --release FOLDER'
program=${1:?$usage}
server=
if [[ $program == --hold || $program == --release ]]; then
    server=${program#--}
    program=${2:?$usage}/.
fi

prefix=${LUMIVAR_WINEPREFIX:-}
if [[ -z $prefix ]]; then
    dir=$(cd "$(dirname "$program")" && pwd)
    while [[ $dir != / && ! -f $dir/CMakeCache.txt ]]; do dir=$(dirname "$dir"); done
    if [[ -f $dir/CMakeCache.txt ]]; then prefix=$dir/wine; else prefix=${HOME:-/tmp}/.cache/lumivar/wine; fi
fi
[[ ${LUMIVAR_WINE_DISPLAY:-} != xvfb || -n ${LUMIVAR_WINEPREFIX:-} ]] || prefix=$prefix-x11
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
# Libraries below Wine complain on standard error without a runtime folder.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$prefix.runtime
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
xvfb_pid=
if [[ ${LUMIVAR_WINE_DISPLAY:-} == xvfb ]]; then
    command -v Xvfb >/dev/null || { echo "wine-run.sh: Xvfb is not installed (Debian package xvfb)" >&2; exit 127; }
    exec 8< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
    xvfb_pid=$!
    read -r -t 60 number <&8 || { echo "wine-run.sh: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$number
    trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
elif [[ -n ${LUMIVAR_WINE_DISPLAY:-} ]]; then
    export DISPLAY=$LUMIVAR_WINE_DISPLAY
fi

wine=$(command -v wine || true)
[[ -n $wine ]] || { echo "wine-run.sh: wine is not installed (Debian package wine)" >&2; exit 127; }

if [[ ! -f $prefix/.lumivar-ready ]]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [[ ! -f $prefix/.lumivar-ready ]]; then
        rm -rf "$prefix"
        "$wine" wineboot -i >/dev/null 2>&1 || true
        wineserver -w 2>/dev/null || true
        # Without a window manager Wine waits on every hidden window unless
        # its windows are unmanaged.
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        # Console programs get no graphics driver at all, the window tests X11
        # alone: no Wayland is tried, and nothing of it is printed to a test.
        graphics=null
        [[ $prefix != *-x11 ]] || graphics=x11
        "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$graphics" /f >/dev/null 2>&1
        [[ -d $prefix/drive_c ]] || { echo "wine-run.sh: could not make the Wine prefix $prefix" >&2; exit 1; }
        touch "$prefix/.lumivar-ready"
    fi
    exec 9>&-
fi
case $server in
hold)
    # Kept until --release. A server still running (the build's test
    # discovery leaves one that ends a few seconds later) is ended first: the
    # tests must not meet its shutdown. The prefix's services start with the
    # first program and stay with the server: started here, they hold no
    # test's output open.
    wineserver -k 2>/dev/null || true
    wineserver -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    exit 0
    ;;
release)
    wineserver -k 2>/dev/null || true
    exit 0
    ;;
esac
if [[ -n $xvfb_pid ]]; then
    status=0
    "$wine" "$program" "${@:2}" || status=$?
    # The prefix's desktop goes with its X server (its tests run one at a time).
    wineserver -k 2>/dev/null || true
    exit "$status"
fi
# A console program's start fails now and then under a busy Wine (seen twice
# in some dozen runs of the suite: a test program ended non-zero within a
# fifth of a second having written nothing at all, and passed when run again;
# nothing of the program ran as far as anyone can see). Such a run is started
# once more, and it says so on standard error. A run that wrote anything is
# the program's own result and stands; so does any run whose standard input
# cannot be read again (a pipe).
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
    status=0
    if ((attempt == 1)); then
        "$wine" "$program" "${@:2}" >"$out" 2>"$err" || status=$?
    else
        "$wine" "$program" "${@:2}" </proc/self/fd/0 >"$out" 2>"$err" || status=$?
    fi
    cat "$out"
    cat "$err" >&2
    if ((status == 0)) || [[ -s $out || -s $err || -p /dev/stdin ]] || ((attempt == 2)); then
        exit "$status"
    fi
    echo "wine-run.sh: $program ended with $status without a word; Wine's start of it is taken as failed, started once more" >&2
done
