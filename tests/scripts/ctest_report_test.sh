#!/usr/bin/env bash
# Checks that scripts/ctest-report turns a saved ctest log into the short report test.sh prints.
# Usage: ctest_report_test.sh REPORT_SCRIPT FIXTURE_FOLDER
set -uo pipefail

report=$1
fixtures=$2
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "$0")/checks.sh"

# A run with failed, crashed, timed-out, unstartable, skipped and disabled tests: only the failed ones'
# output, each under its name, then the counts and both lists.
if ! "$report" "$fixtures/ctest-failing-run.txt" >"$work/out" 2>&1; then
    fail "the report of a run with failures exited non-zero"
fi
if ! diff -u "$fixtures/ctest-failing-run.expected" "$work/out"; then
    fail "the report of a run with failures differs from the expected one (diff above)"
fi

# A run where everything passed is the one summary line.
cat >"$work/passing.txt" <<'LOG'
Test project /home/user/ventrix/build
    Start 1: ok_one
    Start 2: ok_two
1/2 Test #1: ok_one ...........................   Passed    0.07 sec
2/2 Test #2: ok_two ...........................   Passed    0.05 sec

100% tests passed, 0 tests failed out of 2

Total Test time (real) =   0.10 sec
LOG
expected='tests: 2 passed, 0 failed, 0 skipped, 2 in all; 0.10 sec'
actual=$("$report" "$work/passing.txt" 2>&1)
[[ $actual == "$expected" ]] || fail "passing run: expected '$expected', got '$actual'"

# ctest stopped before it ran anything: the report fails and shows ctest's own words.
printf 'Test project /home/user/ventrix/build\nNo tests were found!!!\n' >"$work/none.txt"
if actual=$("$report" "$work/none.txt" 2>&1); then
    fail "a log without a summary was reported as a success"
fi
[[ $actual == *'No tests were found!!!'* ]] || fail "a log without a summary did not show its end: '$actual'"

# A missing log is a usage error, not an empty report.
if "$report" "$work/absent.txt" >/dev/null 2>&1; then
    fail "a missing log was reported as a success"
fi

finish
