#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Sets everything up, builds and runs the whole test suite.
#
#   bash scripts/test.sh        the quick run: the CMake preset tests (build/) and its suite,
#                               then the preset windows (build-windows/): the Windows program
#                               cross-built with MinGW-w64 and its suite under Wine, then the
#                               preset web: the page built with Emscripten (build-web/) and
#                               its tests under node and headless Chromium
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
#                                 build-clang/) and run; clang-tidy (.clang-tidy) over all of
#                                 the C++ with that build's and the windows build's compile
#                                 databases (scripts/clang-tidy.sh), any finding fails;
#                               - each libFuzzer target for a bounded time from its committed
#                                 seed corpus (preset fuzz, build-fuzz/, clang), any finding fails;
#                               - the browser's page (scripts/package-web.sh, out/web/);
#                               - the README's quick start on fresh Debian 12 and 13 roots
#                                 (scripts/check-fresh.sh, the committed tree).
#
# Every build of --ci treats warnings as errors (LUMIVAR_WERROR=1, which scripts/build.sh
# reads; set it for the quick run to get the same). Seconds per fuzz target:
# LUMIVAR_FUZZ_SECONDS (30). The clean and fresh roots keep
# their bootstrapped bases and downloaded packages in LUMIVAR_ROOT_CACHE, with --ci
# /var/cache/lumivar by default, so that later runs on the same machine (CI's fresh
# clones) download nothing twice; every root is still unpacked and set up anew.
#
# --ci runs its phases in lanes side by side (at most LUMIVAR_CI_LANES lanes at a
# time, the number of cores and two more by default); each lane's phases run one
# after the other, and no two lanes share a build folder, Wine prefix, X display,
# apt lock or download cache. Each phase has a time limit (PHASE_LIMITS below):
# a phase that overruns it is ended, all its processes, and fails, named. Each
# phase's output goes to out/ci/logs/PHASE.log, shown in full when the phase
# fails (the quick run shows it as it comes too). The table of phase times is
# printed at the end, also when a phase fails.
#
# With CI=true (CI's environment) no test may pass by skipping: a suite that
# skipped or left out a test fails, with the test and its reason. Randomised
# tests take a fixed seed unless LUMIVAR_SEED is a number or "random".
set -euo pipefail
cd "$(dirname "$0")/.."

ci=false
for arg in "$@"; do
    case $arg in
    --ci) ci=true ;;
    -h | --help)
        sed -n '4,54s/^# \{0,1\}//p' "$0"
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
cores=$(nproc)

# Each phase's limit in seconds, well below the 90 minutes CI gives a whole
# run: on two cores with the lanes side by side (and a second run beside them
# on two other cores) a phase took at most about 60 % of its limit, a fresh
# root 1 865 s, clang-tidy 699 s. A fresh root without its packages in the
# cache downloads them all.
declare -A PHASE_LIMITS=(
    [packages]=900
    [build]=1200 [tests]=1200
    ["windows build"]=900 ["windows tests"]=900 ["windows package"]=600
    ["web build"]=1200 ["web tests"]=900 ["web package"]=600
    [format]=300
    [package]=1200 ["clean-root install"]=900
    ["sanitizer build"]=1500 ["sanitizer tests"]=1200
    ["clang build"]=1200 ["clang tests"]=1200 [clang-tidy]=1500
    ["fuzz build"]=600 [fuzzing]=600
    ["fresh Debian 12"]=3300 ["fresh Debian 13"]=3300
)
# phase_ NAME COMMAND...: the phase NAME with its limit.
phase_() {
    local name=$1
    shift
    phase "${PHASE_LIMITS[$name]:?no limit for the phase $name}" "$name" "$@"
}

source scripts/lib/phases.sh
phases_init out/ci
report() {
    local status=$?
    phases_stop_all
    phases_table
    if ((status == 0)); then
        echo "test.sh: all phases passed"
    else
        echo "test.sh: FAILED (status $status): see the phases above" >&2
    fi
    exit "$status"
}
trap report EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

web_lane() {
    phase_ "web build" bash scripts/build.sh web
    phase_ "web tests" bash scripts/lib/steps.sh ctest web
    if $ci; then
        phase_ "web package" bash scripts/package-web.sh
    fi
}

if ! $ci; then
    # --- The quick run (the README's test command), one phase after the other ---
    phases_console=true
    phase_ packages bash scripts/deps.sh --test --windows
    phase_ build bash scripts/build.sh tests
    phase_ tests bash scripts/lib/steps.sh ctest tests
    # --- Windows: the program cross-built, its suite under Wine ----------------------
    phase_ "windows build" bash scripts/build.sh windows
    phase_ "windows tests" bash scripts/lib/steps.sh ctest windows
    # --- The browser: the page built with Emscripten, its tests under node and Chromium
    web_lane
    exit 0
fi

# --- CI ---------------------------------------------------------------------------
export LUMIVAR_ROOT_CACHE=${LUMIVAR_ROOT_CACHE:-/var/cache/lumivar}
# Everything the lanes need is installed first, alone: apt's lock is the machine's.
phases_console=true
phase_ packages bash scripts/deps.sh --test --windows --package
phases_console=false

# The lanes, the longest first. Their shared state and why it is safe:
# - the fresh roots and the clean root take their Debian bases from
#   LUMIVAR_ROOT_CACHE; a base is made under a lock by whichever needs it first
#   and read by the others (scripts/lib/roots.sh); each release has its own
#   download cache, used by its roots one after the other;
# - app.orca runs in the tests, the clang tests and the fresh roots: Orca runs
#   once per user, so the test itself waits for the others (a lock in /tmp,
#   which the roots share);
# - every X server is a private Xvfb on a free display; every Wine prefix is
#   its build folder's.
linux_lane() {
    phase_ build bash scripts/build.sh tests
    phase_ tests bash scripts/lib/steps.sh ctest tests
    # The package builds from a copy of the tree the tests phase has just tested:
    # the program is built again with the package's flags, the suite is not run
    # a second time (nocheck: the Debian build runs a part of the same suite
    # without its end-to-end tests).
    DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" phase_ package bash scripts/package.sh
    # The .deb in a clean root of this release: installed, started under Xvfb, removed.
    phase_ "clean-root install" bash scripts/check-install.sh
}
# The MSI is built once, in build-windows/ by the windows build; the package
# phase takes it from there (scripts/package-windows.sh).
windows_lane() {
    phase_ "windows build" bash scripts/build.sh windows
    phase_ "windows package" bash scripts/package-windows.sh
    phase_ "windows tests" bash scripts/lib/steps.sh ctest windows
}
clang_lane() {
    phase_ format bash scripts/check-format.sh
    phase_ "clang build" bash scripts/build.sh clang
    phase_ "clang tests" bash scripts/lib/steps.sh ctest clang
    # Over all of the C++: the clang build's compile database, and the MinGW
    # build's for the Win32 window (scripts/clang-tidy.sh), which the windows
    # lane makes.
    after "windows build"
    phase_ clang-tidy bash scripts/clang-tidy.sh
}
# The sanitizers watch the program's and the tests' own code: docs.pictures
# (the guide's pictures, compared with the committed ones) and app.orca (what
# the screen reader says) check what the window shows and says, which the
# tests phase checks of the same code with the same compiler; under the
# sanitizers they would run the same paths as app.window_e2e and app.atspi,
# which stay, only slower. (About 40 s and 100 s on two cores.)
asan_lane() {
    phase_ "sanitizer build" bash scripts/build.sh asan
    phase_ "sanitizer tests" bash scripts/lib/steps.sh ctest asan -E '^(docs[.]pictures|app[.]orca)$'
}
fuzz_lane() {
    phase_ "fuzz build" bash scripts/build.sh fuzz
    # The language module reader starts from the module the build phase makes.
    after build
    phase_ fuzzing bash scripts/lib/steps.sh fuzz "$fuzz_seconds"
}
fresh_lane() {
    phase_ "fresh Debian $1" bash scripts/check-fresh.sh "$1"
}

max_lanes=${LUMIVAR_CI_LANES:-$((cores + 2))}
lane_slot() {
    while (($(jobs -rp | wc -l) >= max_lanes)); do sleep 2; done
}
lane_slot && lane "fresh Debian 13" fresh_lane 13
lane_slot && lane "fresh Debian 12" fresh_lane 12
lane_slot && lane linux linux_lane
lane_slot && lane windows windows_lane
lane_slot && lane clang clang_lane
lane_slot && lane asan asan_lane
lane_slot && lane fuzz fuzz_lane
lane_slot && lane web web_lane
lanes_wait
echo "test.sh: CI run complete"
