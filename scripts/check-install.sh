#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Installs the built package into a clean Debian 12 root and runs it there:
#
#   bash scripts/check-install.sh [lumivar_VERSION_ARCH.deb]   (default: out/package/)
#
# 1. A minimal Debian 12 root (debootstrap --variant=minbase bookworm) is
#    unpacked fresh into out/clean-root/root. The bootstrapped base is kept as
#    out/clean-root/bookworm-minbase.tar for later runs (LUMIVAR_ROOT_REFRESH=1
#    bootstraps it again). The Debian mirror and suites are those apt uses on
#    this machine (/etc/apt/sources.list*).
# 2. `apt-get install --no-install-recommends ./lumivar_*.deb` inside it: the
#    package's Depends alone must be enough.
# 3. The program is started from the Exec line of its installed desktop entry,
#    on an Xvfb display of this machine (xvfb-run, reached over TCP from the
#    root), once with LANG=en_US.UTF-8 and once with LANG=C: its window must
#    map both times, and the two windows must differ (the English module in
#    /usr/share/lumivar is found and used; the German texts are built in).
#    Screenshots: out/clean-root/window-{en,de}.png.
# 4. `apt-get remove lumivar`: nothing the package installed may be left.
# Needs root (chroot, mount), debootstrap, xvfb-run, x11-utils, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "check-install.sh: needs root (debootstrap, chroot)" >&2; exit 2; }

work=$PWD/out/clean-root
deb=${1:-$(ls out/package/lumivar_*.deb 2>/dev/null | head -n 1)}
[[ -n $deb && -f $deb ]] || { echo "check-install.sh: no package given and none in out/package (run scripts/package.sh)" >&2; exit 2; }
deb=$(realpath "$deb")
base=$work/bookworm-minbase.tar
root=$work/root

fail() {
    echo "check-install.sh: FAIL: $*" >&2
    exit 1
}
step_start=$SECONDS
step() {
    echo "check-install.sh: $* (after $((SECONDS - step_start)) s)"
}

# (The program runs on xvfb-run's display: it ends with that display.)
cleanup() {
    if mountpoint -q "$root/proc"; then umount "$root/proc" || umount -l "$root/proc"; fi
}
trap cleanup EXIT

# The Debian suites and mirror apt uses here, e.g.
#   http://deb.debian.org/debian/ bookworm
#   http://deb.debian.org/debian-security/ bookworm-security
debian_sources() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
        'Identifier: Packages' 'Origin: Debian' 'Codename: bookworm' | sort -u
}
mapfile -t sources < <(debian_sources)
((${#sources[@]} > 0)) || fail "apt has no Debian 12 (bookworm) sources here to take the mirror from"
mirror=
for source in "${sources[@]}"; do
    [[ ${source#* } == bookworm ]] && mirror=${source% *}
done
[[ -n $mirror ]] || fail "apt has no source for the suite bookworm itself"

mkdir -p "$work"
if [[ ! -f $base || ${LUMIVAR_ROOT_REFRESH:-} == 1 ]]; then
    step "bootstrapping Debian 12 minbase from $mirror"
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase bookworm "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap failed (log: $work/debootstrap.log)"; }
    tar -C "$work/bootstrap" -cf "$base.new" . && mv "$base.new" "$base"
    rm -rf "$work/bootstrap"
fi

# A fresh root from the base; nothing may be mounted inside the old one.
if [[ -d $root ]]; then
    if findmnt -rn -o TARGET | grep -q "^$root/"; then fail "something is still mounted below $root"; fi
    rm -rf "$root"
fi
mkdir -p "$root"
tar -C "$root" -xf "$base"
for source in "${sources[@]}"; do echo "deb ${source% *} ${source#* } main"; done >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}
step "root ready"

cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update in the root failed"; }
in_root sh -c "cd /tmp && apt-get install -y --no-install-recommends ./$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -n 40 "$work/apt.log" >&2; fail "apt-get install ./$(basename "$deb") failed (log: $work/apt.log)"; }
grep -E '^(Need to get|After this operation)' "$work/apt.log" | sed 's/^/  /'
in_root dpkg-query -W -f='${Status}\n' lumivar | grep -q '^install ok installed' || fail "lumivar is not installed"
in_root dpkg -L lumivar >"$work/files"
step "installed"

desktop=$root/usr/share/applications/org.lumivar.Lumivar.desktop
[[ -f $desktop ]] || fail "no desktop entry in the root"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
[[ -n $exec_line ]] || fail "the desktop entry has no Exec line"

# Under xvfb-run: start the program in the root the way a menu would, once in
# English and once in German, and take a picture of each window.
export exec_line root work
xvfb-run -a --listen-tcp -s "-screen 0 1024x768x24 -listen tcp -ac" bash -c '
set -euo pipefail
display=127.0.0.1${DISPLAY}
run_once() {
    local lang=$1 name=$2 pid id=
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root XDG_CONFIG_HOME=/tmp/config-$name \
        DISPLAY=$display LANG=$lang /bin/sh -c "exec $exec_line" >"$work/program-$name.log" 2>&1 &
    pid=$!
    for _ in $(seq 120); do
        id=$(xwininfo -root -tree 2>/dev/null | awk "/\"Lumivar\": \\(\"lumivar\"/ {print \$1; exit}")
        [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && break
        id=
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if [[ -z $id ]]; then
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
'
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

umount "$root/proc"
rm -rf "$root"
echo "check-install.sh: $(basename "$deb") installs, runs (English and German) and uninstalls cleanly in a fresh Debian 12 root ($SECONDS s)"
