#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Checks every committed C++ file against .clang-format; lists the files that
# differ and exits 1. With --fix, formats them in place instead.
#
# The layout is the one Debian 12's clang-format (14) gives, the version CI
# runs; later versions may place a few lines differently. The commits that
# only reformatted are listed in .git-blame-ignore-revs (git blame
# --ignore-revs-file .git-blame-ignore-revs, or git config blame.ignoreRevsFile).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
[[ ${1:-} != --fix ]] || fix=true
command -v clang-format >/dev/null || { echo "check-format.sh: clang-format is not installed (Debian package clang-format)" >&2; exit 127; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if $fix; then
    clang-format -i "${files[@]}"
    exit 0
fi
differ=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done
if ((${#differ[@]})); then
    echo "check-format.sh: ${#differ[@]} file(s) differ from .clang-format ($(clang-format --version)):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    echo "check-format.sh: bash scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "check-format.sh: ${#files[@]} files formatted as .clang-format says"
