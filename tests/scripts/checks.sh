# Sourced by the script tests: a scratch folder ($work) removed at exit, `fail` for a failed check, and
# `finish`, which ends the test with the count of failed checks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
