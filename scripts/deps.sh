#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages Lumivar needs; does nothing when they are
# all there already.
#
#   bash scripts/deps.sh             building and running the program (run.sh)
#   bash scripts/deps.sh --test      also the test suite, the benchmarks, the
#                                    sanitizer and fuzz builds (test.sh)
#   bash scripts/deps.sh --package   also building and checking the Debian
#                                    package and the clean-root install check
#                                    (package.sh, test.sh --ci)
set -euo pipefail

# Building the program.
build=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libgl-dev libxkbcommon-dev
    # Liberation Sans is built into the program as a Qt resource.
    fonts-liberation2
)
# Running it: the Wayland platform plugin (the X11 one, xcb, comes with
# libqt6gui6) and Qt's own German texts (the edit menu of the boxes, the
# buttons of message boxes).
run=(
    qt6-wayland qt6-translations-l10n fontconfig
)
# The tests and benchmarks: GoogleTest, Google Benchmark, nlohmann-json; a
# virtual X server and the tools that drive the window from outside; the
# AT-SPI bus; weston for the Wayland run; clang for the fuzz targets; the
# German locale for the number-text tests.
test=(
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    fonts-liberation
    xvfb xauth x11-utils xdotool imagemagick python3 libx11-6 libxtst6 libxdamage1
    at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
    weston
    clang libclang-rt-14-dev
    locales
    librsvg2-bin
)
# The Debian package and its checks.
package=(
    debhelper dpkg-dev devscripts lintian
    desktop-file-utils appstream man-db groff-base librsvg2-bin
    debootstrap
)

want_test=false
want_package=false
for arg in "$@"; do
    case $arg in
    --test) want_test=true ;;
    --package) want_package=true ;;
    -h | --help)
        sed -n '6,13s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "deps.sh: unknown option $arg (try --help)" >&2
        exit 2
        ;;
    esac
done

program=("${build[@]}" "${run[@]}")
extra=()
$want_test && extra+=("${test[@]}")
$want_package && extra+=("${package[@]}")

# LUMIVAR_DEPS_PRINT=1 only lists the packages (to measure what a set costs).
if [[ ${LUMIVAR_DEPS_PRINT:-} == 1 ]]; then
    printf '%s\n' "${program[@]}" "${extra[@]}"
    exit 0
fi

# The packages of a list that are not installed yet.
missing() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            echo "$package"
        fi
    done
}
mapfile -t missing_program < <(missing "${program[@]}")
mapfile -t missing_extra < <(missing "${extra[@]}")

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt_install() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "$@"
}

if ((${#missing_program[@]} + ${#missing_extra[@]} > 0)); then
    echo "Installing: ${missing_program[*]} ${missing_extra[*]}"
    "${sudo[@]}" apt-get update
fi
# The program's own set is complete without the packages' recommendations,
# which would double what the first start downloads.
if ((${#missing_program[@]} > 0)); then
    apt_install --no-install-recommends "${missing_program[@]}"
fi
if ((${#missing_extra[@]} > 0)); then
    apt_install "${missing_extra[@]}"
fi

# The number-text tests run once under a German locale (decimal comma).
if $want_test && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating locale de_DE.UTF-8"
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
