#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Installs the Debian packages Lumivar needs (Debian 12, 13 or testing); does
# nothing when they are all there already.
#
#   bash scripts/deps.sh             building and running the program (run.sh)
#   bash scripts/deps.sh --test      also the test suite, the benchmarks, the
#                                    sanitizer and fuzz builds (test.sh)
#   bash scripts/deps.sh --package   also building and checking the Debian
#                                    package and the clean-root install check
#                                    (package.sh, test.sh --ci)
#   bash scripts/deps.sh --windows   also the Windows build: MinGW-w64, Wine,
#                                    wixl, pandoc, python3-yaml,
#                                    python3-jsonschema (package-windows.sh,
#                                    the preset windows and its tests under Wine)
#   bash scripts/deps.sh --web       also the page's build: Emscripten and node
#                                    (package-web.sh; its tests come with --test)
#
# The packages are not listed here: debian/control is the one list (its
# Build-Depends, with the profiles that mark what only the tests or the
# package checks need, and the Depends of the package), installed with
# apt-get satisfy, which picks for each release the alternatives it has.
set -euo pipefail
cd "$(dirname "$0")/.."

want_test=false
want_package=false
want_windows=false
want_web=false
for arg in "$@"; do
    case $arg in
    --test) want_test=true ;;
    --package) want_package=true ;;
    --windows) want_windows=true ;;
    --web) want_web=true ;;
    -h | --help)
        sed -n '6,18s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "deps.sh: unknown option $arg (try --help)" >&2
        exit 2
        ;;
    esac
done

# A field of debian/control (the first stanza that has it) on one line,
# without comment lines.
control_field() {
    awk -v field="$1" '
        /^#/ { next }
        /^$/ { if (found) exit; next }
        found && /^[ \t]/ { value = value " " $0; next }
        found { exit }
        tolower($0) ~ "^" tolower(field) ":" { found = 1; value = substr($0, length(field) + 2) }
        END { print value }' debian/control |
        sed -E 's/[[:space:]]+/ /g; s/(,[[:space:]]*)+/, /g; s/^[ ,]+//; s/[ ,]+$//'
}
build_depends=$(control_field Build-Depends)
# The package's Depends without the substitution variables of its build (the
# libraries the program links come with their -dev packages).
depends=$(control_field Depends | sed -E 's/\$\{[^}]*\}(, )?//g')
[[ -n $build_depends && -n $depends ]] || { echo "deps.sh: debian/control has no Build-Depends or Depends" >&2; exit 1; }
# debhelper only builds the package; build-essential (the compiler) is what
# Debian takes as given for every package build.
if ! $want_package; then
    build_depends=$(sed -E 's/debhelper-compat \([^)]*\)(, )?//' <<<"$build_depends")
fi
program="build-essential, $build_depends, $depends"
program_profiles=nocheck
profiles=()
$want_test && profiles+=(pkg.lumivar.test)
$want_package && profiles+=(pkg.lumivar.package)
$want_windows && profiles+=(pkg.lumivar.windows)
$want_web && profiles+=(pkg.lumivar.web)
extra_profiles=$(IFS=,; echo "${profiles[*]}")

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# Whether a set is installed: dpkg-checkbuilddeps (dpkg-dev, which
# build-essential brings) answers without the network.
installed() {
    command -v dpkg-checkbuilddeps >/dev/null &&
        dpkg-checkbuilddeps -P "$1" -d "$program" debian/control >/dev/null 2>&1
}
satisfy() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get satisfy -y "$@"
}

need_program=true
installed "$program_profiles" && need_program=false
need_extra=false
if ((${#profiles[@]} > 0)) && ! installed "$extra_profiles"; then
    need_extra=true
fi
if $need_program || $need_extra; then
    echo "deps.sh: installing what debian/control lists for this (profiles: ${extra_profiles:-$program_profiles})"
    "${sudo[@]}" apt-get update
fi
# The program's own set is complete without the packages' recommendations,
# which would double what the first start downloads.
if $need_program; then
    satisfy --no-install-recommends -P "$program_profiles" "$program"
fi
if $need_extra; then
    satisfy -P "$extra_profiles" "$program"
fi

# The number-text tests run once under a German locale (decimal comma).
if $want_test && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "deps.sh: generating the locale de_DE.UTF-8"
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
