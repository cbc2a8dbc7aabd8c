#!/usr/bin/env bash
# Builds the manager and starts it against the controller emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_TESTS=OFF -DQUILLON_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [[ ! -x build/app/Quillon ]]; then
  echo "The manager is not built yet: only the foundation layers exist so far." >&2
  exit 0
fi
state=${QUILLON_SIM_STATE:-$HOME/.local/state/quillon-demo}
mkdir -p "$state"
export QUILLON_SIM_STATE=$state
exec build/app/Quillon "$@"
