#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the tests).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
for b in build/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@"
done
