#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# clang-tidy with the checks of .clang-tidy over all of Lumivar's own C++: the
# core, the Qt window and the tests through the clang build's compile
# database (build-clang/), the Win32 window through the MinGW build's
# (build-windows/), parsed by clang for the MinGW target with MinGW's C++
# library. Any finding fails; the whole output is in each build folder's
# clang-tidy.log.
#
#   bash scripts/clang-tidy.sh            both (the two builds must exist)
#   bash scripts/clang-tidy.sh linux      only build-clang/
#   bash scripts/clang-tidy.sh windows    only build-windows/
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
which=${1:-all}
status=0

# Runs run-clang-tidy over the files of one compile database below src/,
# tests/, bench/ and fuzz/; extra arguments go to clang-tidy.
tidy() {
    local build=$1
    shift
    [[ -f $build/compile_commands.json ]] || { echo "clang-tidy.sh: $build/compile_commands.json is missing: build that preset first" >&2; exit 1; }
    echo "clang-tidy.sh: $build"
    if ! run-clang-tidy -p "$build" -j "$jobs" -quiet "$@" "^$PWD/(src|tests|bench|fuzz)/" >"$build/clang-tidy.log" 2>&1; then
        grep -E -A4 '(warning|error): ' "$build/clang-tidy.log" >&2 || tail -n 40 "$build/clang-tidy.log" >&2
        echo "clang-tidy.sh: findings in $build (the whole output: $build/clang-tidy.log)" >&2
        status=1
    fi
}

if [[ $which == all || $which == linux ]]; then
    tidy build-clang
fi
if [[ $which == all || $which == windows ]]; then
    # The MinGW compiler's C++ headers (libstdc++ for the target); clang's own
    # builtin headers stand in for GCC's intrinsics.
    cxx=x86_64-w64-mingw32-g++-posix
    command -v "$cxx" >/dev/null || { echo "clang-tidy.sh: $cxx is missing (scripts/deps.sh --windows)" >&2; exit 1; }
    args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
    while read -r dir; do
        args+=("-extra-arg=-isystem$(readlink -f "$dir")")
    done < <("$cxx" -v -E -x c++ /dev/null 2>&1 | sed -n '/#include <...> search starts/,/End of search/p' | grep '^ /.*/include/c++')
    tidy build-windows "${args[@]}"
fi
exit "$status"
