# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The phases of scripts/test.sh: each a command with a time limit, run in a
# session of its own, its output in a log of its own; sourced, not run:
#
#   phases_init DIR                  DIR/logs/ holds each phase's log, DIR/times
#                                    one line per phase ended (the table)
#   phase LIMIT NAME COMMAND...      runs COMMAND as the phase NAME: its output
#                                    to DIR/logs/NAME.log and, with
#                                    phases_console=true, to the terminal as well;
#                                    shown in full when it fails. After LIMIT
#                                    seconds a watchdog ends every process of
#                                    the phase's session (TERM, 30 s later KILL)
#                                    and the phase fails, named. Returns the
#                                    command's status.
#   after NAME...                    waits until the phases NAME... have ended;
#                                    fails when one of them failed
#   lane NAME COMMAND...             COMMAND (a function calling phase) in the
#                                    background, as the lane NAME; lanes_wait
#                                    waits for every lane, fails if one failed
#   phases_table                     the table of phase times, in start order
#   phases_stop_all                  ends the lanes and the phases still running
#
# Phases that run side by side must not share a build folder, an X display, a
# Wine prefix, the apt lock or a download cache: a lane runs its phases one
# after the other, lanes share none of these.

phases_dir=
phases_console=false
phases_t0=$SECONDS
phases_lanes=()
phases_lane_names=()

phases_init() {
    phases_dir=$1
    rm -rf "$phases_dir/logs" "$phases_dir/ended" "$phases_dir/running" "$phases_dir/times" \
        "$phases_dir/console.lock"
    mkdir -p "$phases_dir/logs" "$phases_dir/ended" "$phases_dir/running"
    : >"$phases_dir/times"
    phases_t0=$SECONDS
}

phases_file() { printf '%s' "${1// /-}"; }

# Prints a phase's log whole, not mixed with another's (one at a time).
phases_show() {
    local name=$1 log=$2
    (
        flock 9
        echo "test.sh: ===== the whole log of \"$name\" ($log) ====="
        cat "$log"
        echo "test.sh: ===== end of the log of \"$name\" ====="
    ) 9>"$phases_dir/console.lock" >&2
}

# Every process of session SID, TERM then (if still there) KILL: the phase's
# processes, its builds and tests included, whatever process groups they made.
phases_end_session() {
    local sid=$1
    pkill -TERM -s "$sid" 2>/dev/null || true
    local i
    for i in $(seq 30); do
        pgrep -s "$sid" >/dev/null || return 0
        sleep 1
    done
    pkill -KILL -s "$sid" 2>/dev/null || true
}

phase() {
    local limit=$1 name=$2
    shift 2
    local file log start status=0 pid watchdog overran
    file=$(phases_file "$name")
    log=$phases_dir/logs/$file.log
    overran=$phases_dir/ended/$file.overran
    rm -f "$overran"
    start=$((SECONDS - phases_t0))
    echo "test.sh: --- $name (at $start s, limit $limit s, log $log)"
    # setsid: the phase is a session of its own (this script runs without job
    # control, so setsid needs no fork: the session's id is the pid).
    if $phases_console; then
        setsid "$@" > >(tee "$log") 2>&1 </dev/null &
    else
        setsid "$@" >"$log" 2>&1 </dev/null &
    fi
    pid=$!
    printf '%s\t%s\t%s\n' "$start" "$limit" "$name" >"$phases_dir/running/$pid"
    # The watchdog looks every two seconds; it is ended with the phase.
    (
        nap=
        trap '[[ -z $nap ]] || kill "$nap" 2>/dev/null; exit 0' TERM
        begun=$SECONDS
        while kill -0 "$pid" 2>/dev/null; do
            if ((SECONDS - begun >= limit)); then
                trap '' TERM
                echo "over" >"$overran"
                echo "test.sh: \"$name\" overran its limit of $limit s: ending its processes (session $pid)" >&2
                phases_end_session "$pid"
                break
            fi
            sleep 2 &
            nap=$!
            wait "$nap" || true
        done
    ) &
    watchdog=$!
    wait "$pid" || status=$?
    kill -TERM "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    rm -f "$phases_dir/running/$pid"
    local took=$((SECONDS - phases_t0 - start)) result=ok
    if [[ -f $overran ]]; then
        result="OVERRAN ${limit} s"
        ((status != 0)) || status=124
    elif ((status != 0)); then
        result="FAILED ($status)"
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$start" "$took" "$limit" "$result" "$name" >>"$phases_dir/times"
    if ((status == 0)); then
        echo "test.sh: $(printf '%-28s %5d s' "$name" "$took")"
        : >"$phases_dir/ended/$file.ok"
    else
        $phases_console || phases_show "$name" "$log"
        if [[ -f $overran ]]; then
            echo "test.sh: FAIL: the phase \"$name\" overran its limit of $limit s and was ended (log: $log)" >&2
        else
            echo "test.sh: FAIL: the phase \"$name\" failed with status $status after $took s (log: $log)" >&2
        fi
        : >"$phases_dir/ended/$file.failed"
    fi
    return "$status"
}

after() {
    local name file
    for name in "$@"; do
        file=$(phases_file "$name")
        while [[ ! -f $phases_dir/ended/$file.ok && ! -f $phases_dir/ended/$file.failed ]]; do sleep 2; done
        if [[ -f $phases_dir/ended/$file.failed ]]; then
            echo "test.sh: not running what needs \"$name\": it failed" >&2
            return 1
        fi
    done
}

lane() {
    local name=$1
    shift
    echo "test.sh: lane \"$name\" starts"
    ("$@") &
    phases_lanes+=($!)
    phases_lane_names+=("$name")
}

lanes_wait() {
    local i status=0
    for i in "${!phases_lanes[@]}"; do
        if ! wait "${phases_lanes[$i]}"; then
            echo "test.sh: lane \"${phases_lane_names[$i]}\" failed" >&2
            status=1
        fi
    done
    phases_lanes=()
    phases_lane_names=()
    return "$status"
}

# Ends the lanes and every phase still running (the run itself is ending:
# failed, interrupted or ended by CI).
phases_stop_all() {
    local pid file start limit name
    for pid in "${phases_lanes[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for file in "$phases_dir"/running/*; do
        [[ -e $file ]] || continue
        pid=$(basename "$file")
        IFS=$'\t' read -r start limit name <"$file" || continue
        echo "test.sh: ending the phase \"$name\", still running (session $pid)" >&2
        phases_end_session "$pid"
        printf '%s\t%s\t%s\t%s\t%s\n' "$start" $((SECONDS - phases_t0 - start)) "$limit" \
            "ENDED (the run ended)" "$name" >>"$phases_dir/times"
        rm -f "$file"
    done
}

phases_table() {
    echo "test.sh: phases (start and time in seconds):"
    printf '  %-28s %6s %6s %6s  %s\n' phase start time limit result
    sort -s -n -k1,1 "$phases_dir/times" | while IFS=$'\t' read -r start took limit result name; do
        printf '  %-28s %6d %6d %6d  %s\n' "$name" "$start" "$took" "$limit" "$result"
    done
    printf '  %-28s %6s %6d\n' total "" $((SECONDS - phases_t0))
}
