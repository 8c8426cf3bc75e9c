#!/usr/bin/env bash
# Builds Ventrix and starts it. On a user's first start it also sets up the database aliases: "QVN" at a
# demo vessel and "QVNMaster" at an office folder (scripts/first-run-config; an existing configuration is
# left alone).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target QVN
./scripts/first-run-config
exec build/bin/QVN "$@"
