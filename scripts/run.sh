#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Sets up what building and running Lumivar needs, builds the program alone
# (the CMake preset app: no tests, no benchmarks, into build/) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh app
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "Lumivar is built (build/src/qt/lumivar), but there is no display to open its window on:" >&2
    echo "run this from a desktop session, or set DISPLAY (e.g. under xvfb-run)." >&2
    exit 1
fi
exec build/src/qt/lumivar
