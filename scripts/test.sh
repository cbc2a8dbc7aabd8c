#!/usr/bin/env bash
# Builds everything and runs every test: a normal build with all tests, the window stacking check
# under a virtual X server with a window manager and a tray, the same tests again under a German
# locale (numbers the program writes or reads must not follow the user's locale), then
# every test again under AddressSanitizer and UndefinedBehaviorSanitizer, the GUI layers (pages,
# shell, windows, Setup) included, on the headless platform. The sanitizer build leaves out the
# benchmarks.
# Each configure names every option the run needs, whatever the build folder held before (the
# demo configures build/ without the tests), and each ctest run must run the whole suite of its
# folder (scripts/ctest-suite.sh): a run that finds no test or fewer than the build holds fails,
# and so does one that skips a test for a reason docs/testing.md does not list. scripts/deps.sh test
# also fetches the guest kernel of the kernel disk rig (scripts/kernel-disk-rig).
# Parallel jobs (scripts/build-jobs.sh), worked out anew before each stage from the cores and the
# memory available then: a build stage runs one compiler per 1.5 GiB of MemAvailable (the largest
# test object takes about 1.3 GB, under the sanitizers too), a test run one test per 0.5 GiB (a
# sanitizer test process takes up to about 0.3 GB); at least one, at most one per core.
# QUILLON_JOBS=N sets every stage's count.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=OFF \
  -DQUILLON_GUI=ON -DQUILLON_TESTS=ON -DQUILLON_BENCHMARKS=ON >/dev/null
jobs=$(scripts/build-jobs.sh 1.5)
cmake --build build -j "$jobs"
jobs=$(scripts/build-jobs.sh 0.5)
scripts/ctest-suite.sh build --output-on-failure -j "$jobs" --timeout 300
# What the headless platform cannot show: how a window manager stacks the main window and its
# message windows around the tray.
scripts/stacking-check.sh build
locale -a | grep -qix 'de_DE\.utf-\?8' || { echo "the de_DE.UTF-8 locale is missing" >&2; exit 1; }
jobs=$(scripts/build-jobs.sh 0.5)
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 scripts/ctest-suite.sh build --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=ON \
  -DQUILLON_GUI=ON -DQUILLON_TESTS=ON -DQUILLON_BENCHMARKS=OFF >/dev/null
jobs=$(scripts/build-jobs.sh 1.5)
cmake --build build-asan -j "$jobs"
jobs=$(scripts/build-jobs.sh 0.5)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  scripts/ctest-suite.sh build-asan --output-on-failure -j "$jobs" --timeout 600
