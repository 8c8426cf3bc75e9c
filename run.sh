#!/usr/bin/env bash
# Builds Ventrix and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target QVN
exec build/bin/QVN "$@"
