#!/usr/bin/env bash
# Checks scripts/run-benchmarks, the loop of bench.sh: every benchmark program runs with the arguments
# given, one that fails does not stop the ones after it, and the failed ones are named with exit status 1.
# Then bench_table_engine itself, on a few rows, with repetitions (each repetition appends the same keys).
# Usage: run_benchmarks_test.sh VENTRIX_SOURCE_DIR BENCH_TABLE_ENGINE
set -uo pipefail

script=$1/scripts/run-benchmarks
table_engine=$2
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "$0")/checks.sh"

mkdir -p "$work/bin"
# Three programs that note their arguments; the middle one fails.
for name in bench_a bench_b bench_c; do
    status=0
    [ $name = bench_b ] && status=3
    printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\nexit %s\n' "$name" "$work/ran" "$status" >"$work/bin/$name"
    chmod +x "$work/bin/$name"
done
printf 'not a benchmark\n' >"$work/bin/bench_notes.txt"

"$script" --dir "$work/bin" --benchmark_repetitions=5 >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || fail "a failed benchmark ended with status $status, not 1"
expected=$'bench_a --benchmark_repetitions=5\nbench_b --benchmark_repetitions=5\nbench_c --benchmark_repetitions=5'
[ "$(cat "$work/ran")" = "$expected" ] || fail "the programs ran as: $(cat "$work/ran")"
grep -qx "bench.sh: 1 benchmark program(s) failed: bench_b" "$work/err" || fail "the failed one is not named: $(cat "$work/err")"

rm -f "$work/bin/bench_b" "$work/ran"
"$script" --dir "$work/bin" >"$work/out" 2>"$work/err" || fail "all passing ended with status $?"
[ -s "$work/err" ] && fail "all passing printed: $(cat "$work/err")"

# bench.sh runs its benchmarks through it.
grep -q '^[^#]*\./scripts/run-benchmarks "\$@"' "$1/bench.sh" || fail "bench.sh does not run scripts/run-benchmarks"

(cd "$work" && TABLE_ENGINE_ROWS=200 "$table_engine" --benchmark_repetitions=2 --benchmark_min_time=0.001) \
    >"$work/engine.log" 2>&1 || {
    tail -5 "$work/engine.log"
    fail "bench_table_engine with two repetitions failed"
}
grep -q '^ratio append=' "$work/engine.log" || fail "bench_table_engine printed no ratio line"

finish
