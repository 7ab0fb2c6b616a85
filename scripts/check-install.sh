#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Installs the built package into a clean root of the Debian release it was
# built for and runs it there:
#
#   bash scripts/check-install.sh [--release CODENAME] [lumivar_VERSION_ARCH.deb]
#
# The release is this machine's (VERSION_CODENAME of /etc/os-release: bookworm
# for Debian 12, trixie for 13, forky for testing) unless --release names
# another; the package defaults to the one in out/package/.
# 1. A minimal root of that release (debootstrap --variant=minbase) is
#    unpacked fresh into out/clean-root/root. The bootstrapped base is kept as
#    CODENAME-minbase.tar in $LUMIVAR_ROOT_CACHE (default out/clean-root) for
#    later runs (LUMIVAR_ROOT_REFRESH=1 bootstraps it again). The Debian mirror is the one apt uses on this
#    machine (/etc/apt/sources.list*), with the same kinds of suites (e.g.
#    bookworm, bookworm-updates, bookworm-security here become trixie,
#    trixie-updates, trixie-security for a Debian 13 root).
# 2. `apt-get install --no-install-recommends ./lumivar_*.deb` inside it: the
#    package's Depends alone must be enough.
# 3. The program is started from the Exec line of its installed desktop entry,
#    on an Xvfb display of this machine (the e2e helper tests/e2e/lumivar_e2e.py,
#    reached over TCP from the root), once with LANG=en_US.UTF-8 and once with LANG=C: its window must
#    map both times, and the two windows must differ (the English module in
#    /usr/share/lumivar is found and used; the German texts are built in).
#    Screenshots: out/clean-root/window-{en,de}.png.
# 4. `apt-get remove lumivar`: nothing the package installed may be left.
# The root is made and set up by scripts/lib/roots.sh, as check-fresh.sh's are.
# Needs root (chroot, mount), debootstrap, Xvfb, xdotool, x11-utils, imagemagick, python3.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "check-install.sh: needs root (debootstrap, chroot)" >&2; exit 2; }

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
deb=
while (($# > 0)); do
    case $1 in
    --release)
        (($# >= 2)) || { echo "check-install.sh: --release needs a codename (bookworm, trixie, forky)" >&2; exit 2; }
        release=$2
        shift 2
        ;;
    -h | --help)
        sed -n '4,11s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        [[ -z $deb ]] || { echo "check-install.sh: one package at a time (try --help)" >&2; exit 2; }
        deb=$1
        shift
        ;;
    esac
done
[[ $release =~ ^[a-z]+$ ]] || { echo "check-install.sh: no Debian release to install into: give --release CODENAME" >&2; exit 2; }
work=$PWD/out/clean-root
deb=${deb:-$(ls out/package/lumivar_*.deb 2>/dev/null | head -n 1)}
[[ -n $deb && -f $deb ]] || { echo "check-install.sh: no package given and none in out/package (run scripts/package.sh)" >&2; exit 2; }
deb=$(realpath "$deb")
base=${LUMIVAR_ROOT_CACHE:-$work}/$release-minbase.tar
root=$work/root
source scripts/lib/roots.sh

fail() {
    echo "check-install.sh: FAIL: $*" >&2
    exit 1
}
step_start=$SECONDS
step() {
    echo "check-install.sh: $* (after $((SECONDS - step_start)) s)"
}

# Everything started inside the root and its mounts end with this script.
trap 'roots_unmount "$root"' EXIT

roots_sources "$release"
if [[ ! -f $base || ${LUMIVAR_ROOT_REFRESH:-} == 1 ]]; then
    step "bootstrapping $release minbase from $roots_mirror"
    roots_bootstrap "$release" "$base" "$work"
fi
roots_new "$root" "$base"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}
step "root ready"

cp "$deb" "$root/var/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update in the root failed"; }
in_root sh -c "cd /var/tmp && apt-get install -y --no-install-recommends ./$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -n 40 "$work/apt.log" >&2; fail "apt-get install ./$(basename "$deb") failed (log: $work/apt.log)"; }
grep -E '^(Need to get|After this operation)' "$work/apt.log" | sed 's/^/  /'
in_root dpkg-query -W -f='${Status}\n' lumivar | grep -q '^install ok installed' || fail "lumivar is not installed"
in_root dpkg -L lumivar >"$work/files"
step "installed"

desktop=$root/usr/share/applications/org.lumivar.Lumivar.desktop
[[ -f $desktop ]] || fail "no desktop entry in the root"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
[[ -n $exec_line ]] || fail "the desktop entry has no Exec line"

# On a private Xvfb of the e2e helper (reached over TCP from the root): start
# the program in the root the way a menu would, once in English and once in
# German, wait for its window with the helper and take a picture of each.
python3 tests/e2e/lumivar_e2e.py --listen-tcp bash -c '
set -euo pipefail
exec_line=$1 root=$2 work=$3
display=127.0.0.1${DISPLAY}
run_once() {
    local lang=$1 name=$2 pid id
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root XDG_CONFIG_HOME=/var/tmp/config-$name \
        DISPLAY=$display LANG=$lang /bin/sh -c "exec $exec_line" >"$work/program-$name.log" 2>&1 &
    pid=$!
    if ! id=$(python3 tests/e2e/lumivar_e2e.py --wait-window "$pid" 60); then
        kill -KILL "$pid" 2>/dev/null || true
        cat "$work/program-$name.log" >&2
        echo "check-install.sh: FAIL: the window did not map with LANG=$lang" >&2
        return 1
    fi
    sleep 1
    import -window "$id" "$work/window-$name.png"
    echo "  LANG=$lang: window $id mapped, $(xwininfo -id "$id" | sed -n "s/.*-geometry //p")"
    kill -TERM "$pid"
    wait "$pid" || true
}
run_once en_US.UTF-8 en
run_once C de
' start-twice "$exec_line" "$root" "$work"
step "started under Xvfb"
en=$(convert "$work/window-en.png" rgb:- | md5sum)
de=$(convert "$work/window-de.png" rgb:- | md5sum)
[[ $en != "$de" ]] || fail "the window with LANG=en_US.UTF-8 is the German one: the English module was not used"

in_root apt-get remove -y lumivar >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "apt-get remove failed"; }
if in_root dpkg-query -W -f='${Status}\n' lumivar 2>/dev/null | grep -Eq ' (installed|config-files|half-.*|unpacked)$'; then
    fail "lumivar is still known to dpkg after apt-get remove: $(in_root dpkg-query -W -f='${Status}' lumivar)"
fi
left=()
while IFS= read -r file; do
    [[ -e $root$file && ! -d $root$file ]] && left+=("$file")
done <"$work/files"
[[ -d $root/usr/share/lumivar ]] && left+=(/usr/share/lumivar)
((${#left[@]} == 0)) || fail "apt-get remove left behind: ${left[*]}"
step "removed, nothing left"

roots_remove "$root"
echo "check-install.sh: $(basename "$deb") installs, runs (English and German) and uninstalls cleanly in a fresh $release root ($SECONDS s)"
