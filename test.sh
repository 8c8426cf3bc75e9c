#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test; extra arguments go to ctest
# (./test.sh -R golden). Prints a short report: the build's errors when it fails, the output of each failed
# test and a summary. The full logs stay in build/: build/build.log and build/Testing/test-output.log.
# Exits non-zero when the formatting differs, the build fails or a test fails. JOBS=<n> sets how many build
# steps and tests run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")"

# The tree is formatted with this clang-format; another major version formats some lines differently.
clang_format=${CLANG_FORMAT:-clang-format-14}
build_log=build/build.log
test_log=build/Testing/test-output.log
jobs=${JOBS:-$(nproc)}
status=0

./scripts/bootstrap

# Formatting: every tracked C++ file must come out of clang-format unchanged.
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format: skipped, this folder is not a git checkout (the check needs git's list of files)"
elif ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "format: $clang_format not found; run ./scripts/bootstrap or set CLANG_FORMAT" >&2
    status=1
else
    mapfile -t sources < <(git ls-files '*.cpp' '*.h')
    format_log=$(mktemp)
    format_status=0
    if [ ${#sources[@]} -gt 0 ]; then
        printf '%s\0' "${sources[@]}" | xargs -0 "$clang_format" --dry-run --Werror >"$format_log" 2>&1 ||
            format_status=$?
    fi
    # clang-format names each difference "<file>:<line>:<column>: error: code should be clang-formatted".
    mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
        "$format_log" | sort -u)
    if [ "$format_status" -eq 0 ]; then
        echo "format: ok (${#sources[@]} files)"
    elif [ ${#differing[@]} -gt 0 ]; then
        echo "format: ${#differing[@]} file(s) differ from .clang-format:"
        printf '  %s\n' "${differing[@]}"
        echo "  fix with: git ls-files -z '*.cpp' '*.h' | xargs -0 $clang_format -i"
        status=1
    else
        echo "format: $clang_format failed:"
        cat "$format_log"
        status=1
    fi
    rm -f "$format_log"
fi

# Build: quiet unless it fails, then only the failed steps and their compiler messages.
mkdir -p build/Testing
if ! ./scripts/configure-build >"$build_log" 2>&1; then
    echo "build: configuring failed:"
    cat "$build_log"
    exit 1
fi
if ! cmake --build build -j"$jobs" >>"$build_log" 2>&1; then
    echo "build: failed (full log: $build_log):"
    # Each failed step is "FAILED: <output>", its command line, then the messages up to the next step.
    errors=$(awk '/^FAILED: / { show = 1; print; getline; next }
                  /^\[[0-9]+\/[0-9]+\] / { show = 0 }
                  /^ninja: / { show = 0; print }
                  show' "$build_log")
    if [ -n "$errors" ]; then
        printf '%s\n' "$errors"
    else
        tail -n 40 "$build_log"
    fi
    exit 1
fi
warnings=$(grep -c ': warning: ' "$build_log" || true)
echo "build: ok ($warnings compiler warning(s) in the steps run now; log: $build_log)"

# Tests: the whole ctest output goes to the log, the report shows what failed.
tests_status=0
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs" "$@") >"$test_log" 2>&1 || tests_status=$?
./scripts/ctest-report "$test_log" || tests_status=1
echo "full test log: $test_log"

if [ "$tests_status" -ne 0 ] || [ "$status" -ne 0 ]; then
    exit 1
fi
