#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Sets everything up, builds and runs the whole test suite.
#
#   bash scripts/test.sh        the quick run: build/ and its test suite
#   bash scripts/test.sh --ci   what CI runs: the quick run, then
#                               - the Debian package built, lintian-clean, its desktop entry,
#                                 metainfo and man page validated (scripts/package.sh, out/package/),
#                                 and installed into a clean Debian 12 root and started there
#                                 (scripts/check-install.sh);
#                               - the whole suite again built with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer (build-asan/), any report fails;
#                               - each libFuzzer target for a bounded time from its committed
#                                 seed corpus (build-fuzz/, clang), any finding fails.
#
# Build directories: LUMIVAR_BUILD_DIR (build), LUMIVAR_ASAN_BUILD_DIR (build-asan),
# LUMIVAR_FUZZ_BUILD_DIR (build-fuzz); seconds per fuzz target: LUMIVAR_FUZZ_SECONDS (30).
set -euo pipefail
cd "$(dirname "$0")/.."

ci=false
for arg in "$@"; do
    case $arg in
    --ci) ci=true ;;
    -h | --help)
        sed -n '4,18s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "test.sh: unknown option $arg (try --help)" >&2
        exit 2
        ;;
    esac
done

build_dir=${LUMIVAR_BUILD_DIR:-build}
asan_dir=${LUMIVAR_ASAN_BUILD_DIR:-build-asan}
fuzz_dir=${LUMIVAR_FUZZ_BUILD_DIR:-build-fuzz}
fuzz_seconds=${LUMIVAR_FUZZ_SECONDS:-30}
jobs=$(nproc)

timings=()
phase_start=$SECONDS
phase_done() {
    timings+=("$(printf '%-28s %4d s' "$1" $((SECONDS - phase_start)))")
    echo "test.sh: ${timings[-1]}"
    phase_start=$SECONDS
}

if $ci; then
    bash scripts/deps.sh --test --package
else
    bash scripts/deps.sh --test
fi
phase_done "packages"

LUMIVAR_BUILD_DIR=$build_dir bash scripts/build.sh -DBUILD_TESTING=ON -DLUMIVAR_BUILD_BENCH=ON
phase_done "build"
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"
phase_done "tests"

$ci || exit 0

# --- Package: the .deb, lintian, the desktop entry, metainfo and man page ----------
bash scripts/package.sh
phase_done "package"
# The .deb in a clean Debian 12 root: installed, started under Xvfb, removed.
bash scripts/check-install.sh
phase_done "clean-root install"

# --- Sanitizers: the whole suite under ASan + UBSan -----------------------------
# Any report aborts the test that caused it. The leak checker ignores what the
# system libraries below Qt keep until exit (scripts/lsan.supp).
LUMIVAR_BUILD_DIR=$asan_dir bash scripts/build.sh -DBUILD_TESTING=ON -DLUMIVAR_SANITIZE=ON \
    -DLUMIVAR_BUILD_BENCH=OFF
phase_done "sanitizer build"
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs" --timeout 600
phase_done "sanitizer tests"

# --- Fuzzing: each target for a bounded time ----------------------------------------
CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMIVAR_BUILD_FUZZ=ON -DLUMIVAR_BUILD_TESTS=OFF -DLUMIVAR_BUILD_BENCH=OFF \
    -DLUMIVAR_BUILD_APP=OFF >/dev/null
cmake --build "$fuzz_dir"
phase_done "fuzz build"

shopt -s nullglob
for target in "$fuzz_dir"/fuzz/*/fuzz_*; do
    [[ -x $target && -f $target ]] || continue
    name=$(basename "$target")
    area=$(basename "$(dirname "$target")")
    seeds=fuzz/$area/corpus/${name#fuzz_}
    # New inputs go to a scratch corpus; the committed seeds are only read.
    work=$fuzz_dir/run/$name
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
    # The language module reader also starts from the module just built.
    if [[ $name == fuzz_languagemodule ]]; then
        module=$build_dir/src/app/lumivar.ENU
        [[ -f $module ]] || { echo "test.sh: $module is missing: the quick run builds it" >&2; exit 1; }
        cp "$module" "$work/corpus/"
    fi
    echo "Fuzzing $name for ${fuzz_seconds} s"
    if ! "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/findings/" \
        "$work/corpus" "$seeds" >"$work/log" 2>&1; then
        tail -n 60 "$work/log" >&2
        echo "test.sh: $name found a failing input: $(ls "$work/findings")" \
             "(in $work/findings; add it to $seeds and as a regression test)" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "  $name: ${runs:-?} executions, no findings"
done
phase_done "fuzzing"

echo "CI run complete:"
printf '  %s\n' "${timings[@]}"
echo "  total                        $((SECONDS)) s"
