#!/usr/bin/env bash
# Builds Ventrix and starts it. On a user's first start it also sets up the database aliases: "QVN" at a
# demo vessel with a configured engine and "QVNMaster" at an office folder (scripts/first-run-config; an
# existing configuration is left alone).
#
# No datalogger needed: the RT6000 boxes of the demo vessel are simulated (scripts/with-rt6000-sim). The
# simulator plays tests/sim/rt6000/scenarios/demo.json (VENTRIX_SCENARIO names another) on a
# pseudo-terminal, the vessel's COM port leads to it while Ventrix runs, and it stops when Ventrix ends.
# A vessel with a first-generation datalogger (the demo of tools/demo_vessel/demo-vessel-rt40.json, made at
# a first start with VENTRIX_DEMO_VESSEL_DATA naming it) measures through the RT40 simulator
# (tests/sim/rt40/scenarios/demo.json) the same way.
# With --real-port (or VENTRIX_SIMULATOR=0) Ventrix uses the real serial port instead; see README.md.
set -euo pipefail
cd "$(dirname "$0")"

simulator=${VENTRIX_SIMULATOR:-1}
args=()
for arg in "$@"; do
    if [[ $arg == --real-port ]]; then
        simulator=0
    else
        args+=("$arg")
    fi
done

./scripts/bootstrap
./scripts/configure-build >/dev/null
targets=(QVN QVNDLog_RT6000 QVNDLog_RT40 ventrix-demo-vessel)
[[ $simulator == 0 ]] || targets+=(rt6000-sim rt40-sim)
cmake --build build -j"$(nproc)" --target "${targets[@]}"
./scripts/first-run-config

if [[ $simulator == 0 ]]; then
    exec build/bin/QVN "${args[@]}"
fi
# The COM port of the vessel QVN opens: the demo's, or whatever the user set up since.
if ! com=$(build/bin/ventrix-demo-vessel --com-port); then
    echo "run.sh: the vessel has no communication box to simulate; starting Ventrix without the simulator" >&2
    exec build/bin/QVN "${args[@]}"
fi
if [[ $(build/bin/ventrix-demo-vessel --datalogger) == RT40 ]]; then
    # The RT40 simulator takes the same arguments and prints its device the same way.
    exec env RT6000_SIM=build/bin/rt40-sim ./scripts/with-rt6000-sim "$com" \
        "${VENTRIX_SCENARIO:-tests/sim/rt40/scenarios/demo.json}" build/bin/QVN "${args[@]}"
fi
exec ./scripts/with-rt6000-sim "$com" "${VENTRIX_SCENARIO:-tests/sim/rt6000/scenarios/demo.json}" \
    build/bin/QVN "${args[@]}"
