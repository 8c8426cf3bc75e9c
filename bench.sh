#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the tests). Arguments go to every benchmark program, for
# example ./bench.sh --benchmark_repetitions=5. A benchmark that fails does not stop the others: the failed
# ones are named at the end and the script exits with 1.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap
./scripts/configure-build >/dev/null
cmake --build build -j"$(nproc)"
exec ./scripts/run-benchmarks "$@"
