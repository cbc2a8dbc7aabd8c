#!/usr/bin/env bash
# Builds what the demo runs in build/: the manager, Setup and krcsim without the sanitizers. Every
# option the demo relies on is named, whatever build/ held before; the tests and benchmarks are
# not built (scripts/test.sh turns them on again in the same folder). Used by scripts/run-demo.sh
# and scripts/screenshot.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_GUI=ON -DQUILLON_SANITIZE=OFF \
  -DQUILLON_TESTS=OFF -DQUILLON_BENCHMARKS=OFF >/dev/null
# As many compilers as the cores and the memory available take (scripts/build-jobs.sh;
# QUILLON_JOBS sets the count).
jobs=$(scripts/build-jobs.sh)
cmake --build build -j "$jobs"
