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
# Needs root (debootstrap, chroot, mount), Xvfb, x11-utils, imagemagick.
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

# The Debian mirrors apt uses here (the main archive and the security one).
mirror= security=
while read -r uri suite; do
    case $suite in
    *-security) security=$uri ;;
    *-*) ;;
    *) mirror=$uri ;;
    esac
done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 'Origin: Debian' | sort -u)
[[ -n $mirror ]] || fail "apt has no Debian archive here to take the mirror from"
eval "$(apt-config shell check_valid_until Acquire::Check-Valid-Until)"

mkdir -p "$work" "$archives" "$(dirname "$base")"
rm -f "$work"/*.log "$work"/window.png

# Everything started inside the root, the mounts and the X server end with this
# script, however it ends.
xvfb_pid=
root_processes() {
    local link pid
    for link in /proc/[0-9]*/root; do
        [[ $(readlink "$link" 2>/dev/null) == "$root" ]] || continue
        pid=${link#/proc/}
        echo "${pid%/root}"
    done
}
unmount_root() {
    local pids mount
    mapfile -t pids < <(root_processes)
    ((${#pids[@]} == 0)) || { kill -KILL "${pids[@]}" 2>/dev/null || true; sleep 1; }
    for mount in tmp dev/shm dev/pts dev sys proc var/cache/apt/archives; do
        if mountpoint -q "$root/$mount"; then umount "$root/$mount" || umount -l "$root/$mount"; fi
    done
}
cleanup() {
    [[ -d $root ]] && unmount_root
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [[ ! -f $base || ${LUMIVAR_ROOT_REFRESH:-} == 1 ]]; then
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase "$codename" "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap failed (log: $work/debootstrap.log)"; }
    tar -C "$work/bootstrap" -cf "$base.new" . && mv "$base.new" "$base"
    rm -rf "$work/bootstrap"
    step "bootstrap Debian $number minbase"
fi
tree=$work/tree.tar
git archive --format=tar --prefix=lumivar/ HEAD >"$tree"
echo "check-fresh.sh: the tree at $(git rev-parse --short HEAD), Debian $number from $mirror"

# A root is only removed when nothing is mounted below it (/tmp is this machine's).
remove_root() {
    [[ -d $root ]] || return 0
    unmount_root
    if findmnt -rn -o TARGET | grep -q "^$root/"; then fail "something is still mounted below $root"; fi
    rm -rf "$root"
}
# A fresh root from the base with the committed tree in /root/lumivar, set up
# as an installed machine is: apt sources, name resolution, the kernel's file
# systems.
new_root() {
    remove_root
    mkdir -p "$root"
    tar -C "$root" -xf "$base"
    {
        echo "deb $mirror $codename main"
        echo "deb $mirror $codename-updates main"
        [[ -z $security ]] || echo "deb $security $codename-security main"
    } >"$root/etc/apt/sources.list"
    # A mirror that serves a fixed copy of the archive is used here with apt
    # accepting Release files past their Valid-Until; the root does the same.
    if [[ ${check_valid_until:-} == false ]]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99check-valid-until"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    [[ -s $root/etc/hosts ]] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    # The root shares this machine's /tmp, as every program on one machine does:
    # the network, and with it the X servers' abstract sockets, is shared too,
    # so an X server started in the root must see the displays taken here.
    mount --bind /tmp "$root/tmp"
    tar -C "$root/root" -xf "$tree"
}
# A command as a user types it: in the tree, as root, with a login's environment
# (and VAR=VALUE arguments), for an hour at most.
in_root() {
    timeout --kill-after=30 3600 chroot "$root" /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb "$@" \
        /bin/bash -c 'cd /root/lumivar && eval "$0"' "$command"
}

# --- The first command: the window, on an X server of this machine -----------------
command=${commands[0]}
new_root
step "fresh root for \"$command\""
Xvfb -displayfd 5 -listen tcp -ac -noreset -screen 0 1024x768x24 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 600); do
    display=$(cat "$work/display")
    [[ -z $display ]] || break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n $display ]] || fail "Xvfb did not start (log: $work/xvfb.log)"
export DISPLAY=:$display
in_root DISPLAY="127.0.0.1:$display" >"$work/command-1.log" 2>&1 &
pid=$!
# Packages, the build and the first start take minutes; the window is looked for
# until the command ends without one (or an hour passes).
id=
for _ in $(seq 3600); do
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Lumivar": \("lumivar"/ {print $1; exit}')
    [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && break
    id=
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
done
if [[ -z $id ]]; then
    unmount_root
    wait "$pid" || true
    tail -n 60 "$work/command-1.log" >&2
    fail "\"$command\" showed no window (log: $work/command-1.log)"
fi
sleep 1
import -window "$id" "$work/window.png"
geometry=$(xwininfo -id "$id" | sed -n 's/.*-geometry //p')
# The program and the shells that started it: everything running in the root.
mapfile -t pids < <(root_processes)
kill -TERM "${pids[@]}" 2>/dev/null || true
wait "$pid" || true
step "\"$command\": window $geometry"
unmount_root
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
unset DISPLAY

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
remove_root

echo "check-fresh.sh: Debian $number, the README's quick start on fresh roots:"
printf '  %s\n' "${timings[@]}"
printf '  %-44s %5d s\n' total "$SECONDS"
