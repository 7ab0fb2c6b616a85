# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Fresh Debian roots for the checks that run the program on a clean machine
# (scripts/check-fresh.sh, scripts/check-install.sh); sourced, not run:
#
#   source scripts/lib/roots.sh
#   roots_sources CODENAME          the Debian mirror apt uses here and the same
#                                   suites of CODENAME: roots_mirror, roots_suites
#   roots_bootstrap CODENAME BASE WORK   BASE (a tar of debootstrap minbase) made
#                                   unless it is there (LUMIVAR_ROOT_REFRESH=1: anew),
#                                   under the lock BASE.lock: made once when two
#                                   roots need it at the same time
#   roots_new ROOT BASE [ARCHIVES]  ROOT unpacked fresh from BASE and set up as an
#                                   installed machine: a mount point of its own, apt
#                                   sources, name resolution, the kernel's file
#                                   systems; ARCHIVES bound to its
#                                   apt download cache
#   roots_processes ROOT            the ids of the processes running in ROOT
#   roots_unmount ROOT              ends them and unmounts all roots_new mounted
#   roots_remove ROOT               unmounts and removes ROOT
#
# The caller defines fail MESSAGE (prints and exits); the functions call it on
# failure. Needs root (debootstrap, chroot, mount).

# The Debian mirror apt uses here (the suites without a dash, e.g. bookworm),
# and for each Debian suite of this machine the same suite of CODENAME, e.g.
#   http://deb.debian.org/debian/ bookworm-updates
# becomes "http://deb.debian.org/debian/ trixie-updates" for trixie.
roots_sources() {
    local codename=$1 source host_release=
    local -a host_sources
    mapfile -t host_sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
        'Identifier: Packages' 'Origin: Debian' | sort -u)
    roots_mirror=
    for source in "${host_sources[@]}"; do
        if [[ ${source#* } != *-* ]]; then
            roots_mirror=${source% *}
            host_release=${source#* }
        fi
    done
    [[ -n $roots_mirror ]] || fail "apt has no Debian archive here to take the mirror from"
    roots_suites=()
    for source in "${host_sources[@]}"; do
        local suite=${source#* }
        [[ $suite == "$host_release" || $suite == "$host_release"-* ]] &&
            roots_suites+=("${source% *} $codename${suite#"$host_release"}")
    done
    return 0
}

# debootstrap --variant=minbase of CODENAME from roots_mirror, kept as the tar
# BASE; WORK holds the log. A release newer than this debootstrap knows is
# bootstrapped with the script of unstable.
roots_bootstrap() {
    local codename=$1 base=$2 work=$3 script lock
    [[ -f $base && ${LUMIVAR_ROOT_REFRESH:-} != 1 ]] && return 0
    mkdir -p "$work" "$(dirname "$base")"
    # Roots made side by side (the clean root and the fresh Debian 12 root need
    # the same base) make a base once: the first takes the lock and makes it,
    # the others wait for it and use it.
    exec {lock}>"$base.lock"
    flock "$lock"
    if [[ -f $base && ( ${LUMIVAR_ROOT_REFRESH:-} != 1 || $base -nt "$base.lock" ) ]]; then
        exec {lock}>&-
        return 0
    fi
    rm -rf "$work/bootstrap"
    script=/usr/share/debootstrap/scripts/$codename
    [[ -e $script ]] || script=/usr/share/debootstrap/scripts/sid
    debootstrap --variant=minbase "$codename" "$work/bootstrap" "$roots_mirror" "$script" \
        >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap failed (log: $work/debootstrap.log)"; }
    tar -C "$work/bootstrap" -cf "$base.new" . && mv "$base.new" "$base"
    rm -rf "$work/bootstrap"
    exec {lock}>&-
}

# The mounts of a root, innermost first (the order they are taken down in);
# the last is the root itself.
roots_mounts=(tmp dev/shm dev/pts dev sys proc var/cache/apt/archives "")

roots_new() {
    local root=$1 base=$2 archives=${3:-} source check_valid_until=
    roots_remove "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$base"
    # The root is a mount point of its own, as / is on a machine: else a
    # program in it cannot make a mount namespace (unshare -m changes the
    # propagation of /, which needs a mount there).
    mount --bind "$root" "$root"
    for source in "${roots_suites[@]}"; do echo "deb ${source% *} ${source#* } main"; done \
        >"$root/etc/apt/sources.list"
    # A mirror that serves a fixed copy of the archive is used here with apt
    # accepting Release files past their Valid-Until; the root does the same.
    eval "$(apt-config shell check_valid_until Acquire::Check-Valid-Until)"
    if [[ ${check_valid_until:-} == false ]]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99check-valid-until"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    [[ -s $root/etc/hosts ]] ||
        printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    [[ -z $archives ]] || mount --bind "$archives" "$root/var/cache/apt/archives"
    # The root shares this machine's /tmp, as every program on one machine does:
    # the network, and with it the X servers' abstract sockets, is shared too,
    # so an X server started in the root must see the displays taken here.
    mount --bind /tmp "$root/tmp"
}

roots_processes() {
    local root=$1 link pid
    for link in /proc/[0-9]*/root; do
        [[ $(readlink "$link" 2>/dev/null) == "$root" ]] || continue
        pid=${link#/proc/}
        echo "${pid%/root}"
    done
}

roots_unmount() {
    local root=$1 mount
    local -a pids
    [[ -d $root ]] || return 0
    mapfile -t pids < <(roots_processes "$root")
    ((${#pids[@]} == 0)) || { kill -KILL "${pids[@]}" 2>/dev/null || true; sleep 1; }
    for mount in "${roots_mounts[@]}"; do
        if mountpoint -q "$root/$mount"; then umount "$root/$mount" || umount -l "$root/$mount"; fi
    done
}

# A root is only removed when nothing is mounted below it (/tmp is this machine's).
roots_remove() {
    local root=$1
    [[ -d $root ]] || return 0
    roots_unmount "$root"
    if findmnt -rn -o TARGET | grep -q "^$root/"; then fail "something is still mounted below $root"; fi
    rm -rf "$root"
}
