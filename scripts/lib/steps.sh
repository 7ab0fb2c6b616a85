#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The steps of scripts/test.sh that are more than one command, each run as a
# phase of its own (scripts/lib/phases.sh):
#
#   bash scripts/lib/steps.sh ctest PRESET [CTEST ARGS...]
#       ctest --preset PRESET; with CI=true, also fails when a test was skipped
#       or left out (scripts/lib/no-skips.py on its JUnit report); without, it
#       lists them
#   bash scripts/lib/steps.sh clang-tidy
#       run-clang-tidy over src/ with build-clang's compile_commands.json
#   bash scripts/lib/steps.sh fuzz SECONDS
#       each libFuzzer target of build-fuzz/ for SECONDS from its committed
#       seeds, as many side by side as there are cores, with the seed of
#       LUMIVAR_SEED (fixed unless it is "random")
set -euo pipefail
cd "$(dirname "$0")/../.."
cores=$(nproc)

fail() {
    echo "steps.sh: $*" >&2
    exit 1
}

# The seed of a randomised run: LUMIVAR_SEED if it is a number, a random one if
# it is "random", else FIXED.
seed() {
    case ${LUMIVAR_SEED:-} in
    "") echo "$1" ;;
    random) echo $((RANDOM * 32768 + RANDOM)) ;;
    *[!0-9]*) fail "LUMIVAR_SEED is \"$LUMIVAR_SEED\": a number, or random" ;;
    *) echo "$LUMIVAR_SEED" ;;
    esac
}

step_ctest() {
    local preset=$1 dir junit
    shift
    # The preset's build folder: its binaryDir, or the one it inherits.
    dir=$(python3 -c '
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
def folder(name):
    preset = presets.get(name, {})
    if "binaryDir" in preset:
        return preset["binaryDir"]
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        found = folder(parent)
        if found:
            return found
    return ""
print(folder(sys.argv[1]).replace("${sourceDir}", sys.argv[2]).replace("${presetName}", sys.argv[1]))
' "$preset" "$PWD")
    [[ -n $dir ]] || fail "no build folder for the preset $preset in CMakePresets.json"
    junit=$dir/Testing/junit.xml
    rm -f "$junit"
    # The output of passing tests is kept whole in the report, so that a line
    # saying part of a test was skipped is found there.
    ctest --preset "$preset" -j"$cores" --output-junit "$junit" --test-output-size-passed 1048576 "$@"
    if [[ ${CI:-} == true ]]; then
        python3 scripts/lib/no-skips.py "$junit" "ctest --preset $preset"
        echo "steps.sh: ctest --preset $preset: no test skipped"
    elif ! python3 scripts/lib/no-skips.py "$junit" "ctest --preset $preset" 2>&1; then
        # Outside CI a skip is allowed, and said.
        echo "steps.sh: (outside CI these may skip; with CI=true they fail)"
    fi
}

step_clang_tidy() {
    # The checks are .clang-tidy's; any finding is an error there. Headers are
    # checked through the files that include them. The program's sources only:
    # the tests' (about as many again, and twice the time) still have findings.
    run-clang-tidy -p build-clang -j "$cores" -quiet "^$PWD/src/" >build-clang/clang-tidy.log 2>&1 || {
        grep -E -A4 '(warning|error): ' build-clang/clang-tidy.log >&2 || tail -n 40 build-clang/clang-tidy.log >&2
        fail "clang-tidy has findings (the whole output: build-clang/clang-tidy.log)"
    }
    echo "steps.sh: clang-tidy: no findings"
}

# One target: new inputs go to a scratch corpus, the committed seeds are only read.
fuzz_one() {
    local target=$1 seconds=$2 seed=$3 name area seeds work
    name=$(basename "$target")
    area=$(basename "$(dirname "$target")")
    seeds=fuzz/$area/corpus/${name#fuzz_}
    work=build-fuzz/run/$name
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
    # The language module reader also starts from the module just built.
    if [[ $name == fuzz_languagemodule ]]; then
        local module=build/src/qt/lumivar.ENU
        [[ -f $module ]] || { echo "steps.sh: $module is missing: the quick run builds it" >&2; return 1; }
        cp "$module" "$work/corpus/"
    fi
    if ! "$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/findings/" \
        "$work/corpus" "$seeds" >"$work/log" 2>&1; then
        tail -n 60 "$work/log" >&2
        echo "steps.sh: $name found a failing input with seed $seed: $(ls "$work/findings")" \
            "(in $work/findings; add it to $seeds and as a regression test)" >&2
        return 1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "  $name: ${runs:-?} executions in $seconds s, seed $seed, no findings"
}

step_fuzz() {
    local seconds=$1 seed target status=0
    local -a targets=()
    seed=$(seed 1)
    shopt -s nullglob
    for target in build-fuzz/fuzz/*/fuzz_*; do
        [[ -x $target && -f $target ]] && targets+=("$target")
    done
    ((${#targets[@]} > 0)) || fail "no fuzz target in build-fuzz/fuzz/"
    echo "steps.sh: fuzzing ${#targets[@]} targets for $seconds s each, $cores at a time," \
        "seed $seed (LUMIVAR_SEED=$seed repeats it)"
    # Side by side, as many as there are cores: each target keeps a core of its own.
    for target in "${targets[@]}"; do
        while (($(jobs -rp | wc -l) >= cores)); do wait -n || status=1; done
        fuzz_one "$target" "$seconds" "$seed" &
    done
    while (($(jobs -rp | wc -l) > 0)); do wait -n || status=1; done
    ((status == 0)) || fail "a fuzz target failed (above)"
}

case ${1:-} in
ctest) shift && step_ctest "$@" ;;
clang-tidy) step_clang_tidy ;;
fuzz) step_fuzz "${2:?seconds}" ;;
*) fail "usage: steps.sh ctest PRESET [ARGS...] | clang-tidy | fuzz SECONDS" ;;
esac
