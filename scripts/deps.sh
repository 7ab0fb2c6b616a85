#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing and running Lumivar
# need. Does nothing when they are all there already.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    qt6-translations-l10n qt6-qpa-plugins libgl-dev libxkbcommon-dev
    fontconfig fonts-liberation
    xvfb xauth x11-utils xdotool imagemagick python3 libx11-6 libxtst6 libxdamage1
    at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
    clang libclang-rt-14-dev
    locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

# The number-text tests run once under a German locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating locale de_DE.UTF-8"
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
