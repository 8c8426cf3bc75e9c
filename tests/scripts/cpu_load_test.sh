#!/usr/bin/env bash
# Checks scripts/cpu-load: start runs the busy processes it names, stop ends exactly those, run stops them
# when its command ends and passes the command's status on, and nothing else is ever ended.
# Usage: cpu_load_test.sh LOAD_SCRIPT
set -uo pipefail

load=$1
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "$0")/checks.sh"
export XDG_RUNTIME_DIR=$work/runtime

# The spinners this test started (their environment names its runtime folder): a load of another run on
# the machine is not counted.
spinners() {
    local n=0 pid
    for pid in $(pgrep -f 'ventrix-cpu-load( [0-9]+)?$'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
            n=$((n + 1))
    done
    echo "$n"
}
before=$(spinners)

out=$("$load" start 2) || fail "start failed: $out"
[[ $out == "cpu-load: 2 busy processes on "* ]] || fail "start said: $out"
[[ $("$load" status) == "cpu-load: 2 busy processes run" ]] || fail "status after start: $("$load" status)"
(($(spinners) == before + 2)) || fail "start did not run 2 spinners"
"$load" start 2 >/dev/null 2>&1 && fail "a second start beside a running load was accepted"

# A process of another program under a recorded id is never ended.
sleep 60 &
other=$!
echo "$other" >>"$XDG_RUNTIME_DIR/ventrix-cpu-load-$(id -u).pids"
out=$("$load" stop) || fail "stop failed: $out"
[[ $out == "cpu-load: stopped 2 busy processes" ]] || fail "stop said: $out"
(($(spinners) == before)) || fail "stop left spinners running"
kill -0 "$other" 2>/dev/null || fail "stop ended a process that is no spinner"
kill "$other"

# run: the load while the command runs, none after it; the command's status is the script's.
"$load" run 3 -- bash -c 'sleep 0.2; exit 7' >"$work/run.out"
status=$?
grep -q "cpu-load: 3 busy processes on" "$work/run.out" || fail "run started no load: $(cat "$work/run.out")"
grep -q "cpu-load: stopped 3 busy processes" "$work/run.out" || fail "run stopped no load: $(cat "$work/run.out")"
((status == 7)) || fail "run gave status $status, not the command's 7"
(($(spinners) == before)) || fail "run left spinners running"

# run killed outright (no trap runs): its spinners see their lifeline gone and end by themselves.
"$load" run 2 -- bash -c 'echo $$ >"$1"; exec sleep 60' cmd "$work/cmd.pid" >/dev/null &
runner=$!
for _ in $(seq 100); do
    (($(spinners) == before + 2)) && break
    sleep 0.1
done
(($(spinners) == before + 2)) || fail "run did not start 2 spinners"
kill -KILL "$runner"
wait "$runner" 2>/dev/null
for _ in $(seq 100); do
    (($(spinners) == before)) && break
    sleep 0.1
done
(($(spinners) == before)) || fail "the spinners of a killed run kept running"
kill "$(cat "$work/cmd.pid")" 2>/dev/null
"$load" stop >/dev/null || fail "stop after a killed run failed"

for bad in "start 0" "start x" "run 2" "bogus"; do
    # shellcheck disable=SC2086
    "$load" $bad >/dev/null 2>&1 && fail "\"cpu-load $bad\" was accepted"
done
(($(spinners) == before)) || fail "a refused call started spinners"
finish
