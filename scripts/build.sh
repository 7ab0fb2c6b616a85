#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Configures and builds Lumivar into build/ (or $LUMIVAR_BUILD_DIR).
# Extra arguments go to the CMake configure step, e.g. -DBUILD_TESTING=OFF for
# the program alone or -DLUMIVAR_BUILD_BENCH=ON for the benchmarks too.
# The configure step's output is kept in <build dir>/configure.log and shown
# when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${LUMIVAR_BUILD_DIR:-build}
mkdir -p "$build_dir"
log=$build_dir/configure.log
if ! cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: configuring $build_dir failed (log: $log)" >&2
    exit 1
fi
cmake --build "$build_dir"
