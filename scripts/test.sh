#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Sets everything up, builds and runs the whole test suite.
#
#   bash scripts/test.sh        the quick run: the CMake preset tests (build/) and its suite,
#                               then the preset windows (build-windows/): the Windows program
#                               cross-built with MinGW-w64 and its suite under Wine
#   bash scripts/test.sh --ci   what CI runs: the quick run with warnings as errors, then
#                               - every C++ file as .clang-format says (scripts/check-format.sh);
#                               - the Windows MSI and zip (scripts/package-windows.sh, out/windows/);
#                               - the Debian package built, lintian-clean, its desktop entry,
#                                 metainfo and man page validated (scripts/package.sh, out/package/),
#                                 and installed into a clean root of this Debian release and
#                                 started there (scripts/check-install.sh);
#                               - the whole suite again built with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer (preset asan, build-asan/), any
#                                 report fails;
#                               - the program and the suite built with clang (preset clang,
#                                 build-clang/) and run; clang-tidy (.clang-tidy) over src/
#                                 with that build's compile_commands.json, any finding
#                                 fails;
#                               - each libFuzzer target for a bounded time from its committed
#                                 seed corpus (preset fuzz, build-fuzz/, clang), any finding fails;
#                               - the README's quick start on fresh Debian 12 and 13 roots
#                                 (scripts/check-fresh.sh, the committed tree).
#
# Every build of --ci treats warnings as errors (LUMIVAR_WERROR=1, which scripts/build.sh
# reads; set it for the quick run to get the same). Seconds per fuzz target:
# LUMIVAR_FUZZ_SECONDS (30). The clean and fresh roots keep
# their bootstrapped bases and downloaded packages in LUMIVAR_ROOT_CACHE, with --ci
# /var/cache/lumivar by default, so that later runs on the same machine (CI's fresh
# clones) download nothing twice; every root is still unpacked and set up anew.
# Each phase's time is printed at the end, also when a phase fails.
set -euo pipefail
cd "$(dirname "$0")/.."

ci=false
for arg in "$@"; do
    case $arg in
    --ci) ci=true ;;
    -h | --help)
        sed -n '4,34s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "test.sh: unknown option $arg (try --help)" >&2
        exit 2
        ;;
    esac
done

fuzz_seconds=${LUMIVAR_FUZZ_SECONDS:-30}
if $ci; then
    export LUMIVAR_WERROR=1
fi
jobs=$(nproc)

timings=()
phase=
phase_start=$SECONDS
begin() {
    phase=$1
    phase_start=$SECONDS
    echo "test.sh: --- $phase"
}
phase_done() {
    timings+=("$(printf '%-28s %5d s' "$phase" $((SECONDS - phase_start)))")
    echo "test.sh: ${timings[-1]}"
    phase=
}
report() {
    local status=$?
    if [[ -n $phase ]]; then
        timings+=("$(printf '%-28s %5d s  FAILED' "$phase" $((SECONDS - phase_start)))")
    fi
    echo "test.sh: phases:"
    printf '  %s\n' "${timings[@]}"
    printf '  %-28s %5d s\n' total "$SECONDS"
    exit "$status"
}
trap report EXIT

begin packages
if $ci; then
    bash scripts/deps.sh --test --windows --package
else
    bash scripts/deps.sh --test --windows
fi
phase_done

begin build
bash scripts/build.sh tests
phase_done
begin tests
ctest --preset tests -j"$jobs"
phase_done

# --- Windows: the program cross-built, its suite under Wine ----------------------
begin "windows build"
bash scripts/build.sh windows
phase_done
begin "windows tests"
ctest --preset windows -j"$jobs"
phase_done

$ci || exit 0
export LUMIVAR_ROOT_CACHE=${LUMIVAR_ROOT_CACHE:-/var/cache/lumivar}

# --- Format: every C++ file as .clang-format says ---------------------------------
begin format
bash scripts/check-format.sh
phase_done

# --- The Windows MSI and zip, as the README's Windows section builds them ---------
begin "windows package"
bash scripts/package-windows.sh
phase_done

# --- Package: the .deb, lintian, the desktop entry, metainfo and man page ----------
begin package
bash scripts/package.sh
phase_done
# The .deb in a clean root of this release: installed, started under Xvfb, removed.
begin "clean-root install"
bash scripts/check-install.sh
phase_done

# --- Sanitizers: the whole suite under ASan + UBSan (options in the test preset) ---
begin "sanitizer build"
bash scripts/build.sh asan
phase_done
begin "sanitizer tests"
ctest --preset asan -j"$jobs"
phase_done

# --- clang: the program and the suite, then clang-tidy on that build ----------------
begin "clang build"
bash scripts/build.sh clang
phase_done
begin "clang tests"
ctest --preset clang -j"$jobs"
phase_done
# The checks are .clang-tidy's; any finding is an error there. Headers are checked
# through the files that include them. The program's sources only: the tests'
# (about as many again, and twice the time) still have findings.
begin clang-tidy
run-clang-tidy -p build-clang -j "$jobs" -quiet "^$PWD/src/" >build-clang/clang-tidy.log 2>&1 || {
    grep -E -A4 '(warning|error): ' build-clang/clang-tidy.log >&2 || tail -n 40 build-clang/clang-tidy.log >&2
    echo "test.sh: clang-tidy has findings (the whole output: build-clang/clang-tidy.log)" >&2
    exit 1
}
phase_done

# --- Fuzzing: each target for a bounded time ----------------------------------------
begin "fuzz build"
bash scripts/build.sh fuzz
phase_done

begin fuzzing
shopt -s nullglob
for target in build-fuzz/fuzz/*/fuzz_*; do
    [[ -x $target && -f $target ]] || continue
    name=$(basename "$target")
    area=$(basename "$(dirname "$target")")
    seeds=fuzz/$area/corpus/${name#fuzz_}
    # New inputs go to a scratch corpus; the committed seeds are only read.
    work=build-fuzz/run/$name
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
    # The language module reader also starts from the module just built.
    if [[ $name == fuzz_languagemodule ]]; then
        module=build/src/qt/lumivar.ENU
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
phase_done

# --- The README on fresh roots: its two quick-start commands, each in its own root ---
for release in 12 13; do
    begin "fresh Debian $release"
    bash scripts/check-fresh.sh "$release"
    phase_done
done
echo "test.sh: CI run complete"
