#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Proves the README's quick start on a fresh Debian machine:
#
#   bash scripts/check-fresh.sh RELEASE      (12 or bookworm, 13 or trixie)
#
# Each command of the README's "Quick start" block runs, exactly as written,
# as root in its own fresh root of RELEASE (debootstrap --variant=minbase from
# the Debian mirror apt uses here), in a copy of the committed tree (git
# archive HEAD: what a clone gets, nothing of this working tree):
#   - the first must open the program's window, on an Xvfb display of this
#     machine reached over TCP; the window is found from here, photographed
#     (window.png) and the program ended;
#   - the second must exit 0;
#   - then, in the same root, the README's Windows command (the fenced block of
#     its "## Windows" section) must build the MSI and the zip into out/windows/.
# The bootstrapped base is the one scripts/check-install.sh keeps,
# CODENAME-minbase.tar in $LUMIVAR_ROOT_CACHE (default out/clean-root;
# LUMIVAR_ROOT_REFRESH=1 bootstraps it again). The roots share one download
# cache per release (CODENAME-archives beside it, default
# out/fresh-root/CODENAME-archives, bound to /var/cache/apt/archives): apt
# still resolves and installs everything in each root, only the .deb files are
# not fetched twice. The roots share this machine's /tmp (X display numbers).
# Logs and the window's picture: out/fresh-root/CODENAME/.
# The roots are made and set up by scripts/lib/roots.sh (as check-install.sh's
# are), the X server and the wait for the window are the e2e helper's
# (tests/e2e/lumivar_e2e.py). The builds in the roots treat warnings as
# errors (LUMIVAR_WERROR=1 unless the caller sets it otherwise).
# Needs root (debootstrap, chroot, mount), Xvfb, xdotool, x11-utils,
# imagemagick, python3.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: check-fresh.sh 12|13|bookworm|trixie" >&2
    exit 2
}
(($# == 1)) || usage
case $1 in
12 | bookworm) codename=bookworm number=12 ;;
13 | trixie) codename=trixie number=13 ;;
*) usage ;;
esac
[[ $(id -u) -eq 0 ]] || { echo "check-fresh.sh: needs root (debootstrap, chroot, mount)" >&2; exit 2; }

top=$PWD
work=$top/out/fresh-root/$codename
base=${LUMIVAR_ROOT_CACHE:-$top/out/clean-root}/$codename-minbase.tar
archives=${LUMIVAR_ROOT_CACHE:-$top/out/fresh-root}/$codename-archives
root=$work/root

fail() {
    echo "check-fresh.sh: FAIL (Debian $number): $*" >&2
    exit 1
}
step_start=$SECONDS
timings=()
step() {
    timings+=("$(printf '%-44s %5d s' "$1" $((SECONDS - step_start)))")
    echo "check-fresh.sh: ${timings[-1]}"
    step_start=$SECONDS
}

# The README's quick-start commands, the lines of the fenced block below
# "## Quick start".
mapfile -t commands < <(awk '
    /^## / { in_section = ($0 == "## Quick start") }
    in_section && /^```/ { if (in_block) exit; in_block = 1; next }
    in_section && in_block && NF { print }
' README.md)
((${#commands[@]} == 2)) ||
    fail "README.md's Quick start block holds ${#commands[@]} commands, not the two this check runs"
# The README's Windows command, without its comment.
windows_command=$(awk '
    /^## / { in_section = ($0 == "## Windows") }
    in_section && /^```/ { if (in_block) exit; in_block = 1; next }
    in_section && in_block && NF { sub(/[ \t]+#.*/, ""); print; exit }
' README.md)
[[ -n $windows_command ]] || fail "README.md's Windows section has no command block"

source scripts/lib/roots.sh
roots_sources "$codename"
mkdir -p "$work" "$archives"
rm -f "$work"/*.log "$work"/window.png

# Everything started inside the root and its mounts end with this script,
# however it ends.
trap 'roots_unmount "$root"' EXIT

if [[ ! -f $base || ${LUMIVAR_ROOT_REFRESH:-} == 1 ]]; then
    roots_bootstrap "$codename" "$base" "$work"
    step "bootstrap Debian $number minbase"
fi
tree=$work/tree.tar
git archive --format=tar --prefix=lumivar/ HEAD >"$tree"
echo "check-fresh.sh: the tree at $(git rev-parse --short HEAD), Debian $number from $roots_mirror"

# A fresh root from the base with the committed tree in /root/lumivar. The
# certificates this machine trusts go along (/root/host-ca.crt, named by
# NODE_EXTRA_CA_CERTS below): a network whose HTTPS passes a gateway of its
# own, as this machine's may, is the machine's setting, not the project's, and
# npm (the page's test tool) must reach its registry from the root as from here.
host_ca=/etc/ssl/certs/ca-certificates.crt
new_root() {
    roots_new "$root" "$base" "$archives"
    tar -C "$root/root" -xf "$tree"
    if [[ -f $host_ca ]]; then
        cp "$host_ca" "$root/root/host-ca.crt"
    fi
}
# A command as a user types it: in the tree, as root, with a login's environment
# (and VAR=VALUE arguments), for an hour at most. The builds treat warnings as
# errors (LUMIVAR_WERROR, 1 unless set otherwise here): each release's compiler
# must build the code cleanly. CI (CI=true) is passed on: there no test may be
# left out or skipped in the roots either. So is LUMIVAR_SEED, for the same
# randomised runs as here.
in_root() {
    timeout --kill-after=30 3600 chroot "$root" /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
        LUMIVAR_WERROR="${LUMIVAR_WERROR:-1}" CI="${CI:-}" LUMIVAR_SEED="${LUMIVAR_SEED:-}" \
        ${host_ca_env:+"$host_ca_env"} "$@" \
        /bin/bash -c 'cd /root/lumivar && eval "$0"' "$command"
}

host_ca_env=
[[ -f $host_ca ]] && host_ca_env=NODE_EXTRA_CA_CERTS=/root/host-ca.crt
export host_ca_env

# --- The first command: the window, on an X server of this machine -----------------
command=${commands[0]}
new_root
step "fresh root for \"$command\""
# On a private Xvfb of the e2e helper, reached from the root over TCP; the
# helper also waits for the window. Packages, the build and the first start
# take minutes: the window is looked for until the command ends without one
# (or an hour passes).
export -f in_root
status=0
python3 tests/e2e/lumivar_e2e.py --listen-tcp bash -c '
set -euo pipefail
root=$1 work=$2 command=$3 LUMIVAR_WERROR=$4
in_root DISPLAY="127.0.0.1$DISPLAY" >"$work/command-1.log" 2>&1 &
pid=$!
if ! id=$(python3 tests/e2e/lumivar_e2e.py --wait-window "$pid" 3600); then
    wait "$pid" || true
    exit 3
fi
sleep 1
import -window "$id" "$work/window.png"
xwininfo -id "$id" | sed -n "s/.*-geometry //p" >"$work/geometry"
' first-command "$root" "$work" "$command" "${LUMIVAR_WERROR:-1}" || status=$?
if ((status == 3)); then
    roots_unmount "$root"
    tail -n 60 "$work/command-1.log" >&2
    fail "\"$command\" showed no window (log: $work/command-1.log)"
fi
((status == 0)) || fail "\"$command\": the X server or the window's picture failed ($status)"
# The program and the shells that started it, everything running in the root,
# end with the X server; what is left is ended here.
roots_unmount "$root"
step "\"$command\": window $(cat "$work/geometry")"

# --- The second command: must pass ---------------------------------------------------
command=${commands[1]}
new_root
step "fresh root for \"$command\""
status=0
in_root >"$work/command-2.log" 2>&1 || status=$?
# What the configuration left out, and why.
grep -h -- '-- Not testing' "$root/root/lumivar/build/configure.log" 2>/dev/null | sed 's/^-- /  /' || true
if ((status != 0)); then
    tail -n 80 "$work/command-2.log" >&2
    fail "\"$command\" exited with $status (log: $work/command-2.log)"
fi
grep -E 'tests passed|Total Test time' "$work/command-2.log" | sed 's/^/  /' || true
step "\"$command\": passed"

# --- The README's Windows command, in the same root: the MSI and the zip ----------
command=$windows_command
status=0
in_root >"$work/command-windows.log" 2>&1 || status=$?
if ((status != 0)); then
    tail -n 60 "$work/command-windows.log" >&2
    fail "\"$command\" exited with $status (log: $work/command-windows.log)"
fi
for built in "$root"/root/lumivar/out/windows/lumivar-*-x64.msi "$root"/root/lumivar/out/windows/lumivar-*-windows-x64.zip; do
    [[ -s $built ]] || fail "\"$command\" did not build $built"
    echo "  built $(basename "$built") ($(stat -c %s "$built") bytes)"
done
step "\"$command\": MSI and zip"
roots_remove "$root"

echo "check-fresh.sh: Debian $number, the README's quick start on fresh roots:"
printf '  %s\n' "${timings[@]}"
printf '  %-44s %5d s\n' total "$SECONDS"
