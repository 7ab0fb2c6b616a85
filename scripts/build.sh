#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Configures and builds one of the CMake presets (CMakePresets.json):
#
#   bash scripts/build.sh [PRESET] [-DVAR=VALUE...]
#
# PRESET is app (the program alone, the default), tests (test suite and
# benchmarks), dev (Debug, test suite), clang (program and suite with clang),
# asan (the suite with sanitizers), fuzz (the libFuzzer targets, clang) or
# windows (the Windows program, its module, installer and tests, MinGW-w64);
# `cmake --list-presets` lists them with their build folders.
# Further arguments go to the configure step. Its output is kept in
# <build folder>/configure.log and shown when it fails.
#
# LUMIVAR_WERROR=1 in the environment builds with warnings as errors (CI:
# scripts/test.sh --ci, and the fresh roots of scripts/check-fresh.sh); unset
# or anything else, warnings only warn.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=app
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
    sed -n '4,18s/^# \{0,1\}//p' "$0"
    exit 0
fi
if (($# > 0)) && [[ $1 != -* ]]; then
    preset=$1
    shift
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Set on every configure step, so that a build folder CI used does not keep it.
werror=OFF
[[ ${LUMIVAR_WERROR:-} == 1 ]] && werror=ON
if ! cmake --preset "$preset" -DLUMIVAR_WERROR="$werror" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: configuring the preset $preset failed" >&2
    exit 1
fi
build_dir=$(sed -n 's/^-- Build files have been written to: //p' "$log")
[[ -n $build_dir ]] && cp "$log" "$build_dir/configure.log"
cmake --build --preset "$preset"
