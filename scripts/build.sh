#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Configures and builds Lumivar into build/ (or $LUMIVAR_BUILD_DIR).
# Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${LUMIVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir"
