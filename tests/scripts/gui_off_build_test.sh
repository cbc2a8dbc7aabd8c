#!/usr/bin/env bash
# A build without the GUI (QUILLON_GUI=OFF, the tests on, the benchmarks off) configures, builds the
# request tests, which need the translations but no widget, and their language test passes.
# The scratch build folder goes at the end. The build uses the compiler and the compiler launcher
# of the build folder that runs the check (ccache, when that one uses it), two jobs.
# Usage: gui_off_build_test.sh SOURCE_DIR CMAKE CXX_COMPILER [LAUNCHER]
set -uo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR CMAKE CXX_COMPILER [LAUNCHER]}
cmake=${2:?usage: $0 SOURCE_DIR CMAKE CXX_COMPILER [LAUNCHER]}
compiler=${3:?usage: $0 SOURCE_DIR CMAKE CXX_COMPILER [LAUNCHER]}
launcher=${4:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillon-gui-off.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_GUI=OFF -DQUILLON_TESTS=ON
  -DQUILLON_BENCHMARKS=OFF -DQUILLON_SANITIZE=OFF -DQUILLON_WERROR=ON "-DCMAKE_CXX_COMPILER=$compiler")
if [[ -n $launcher ]]; then
  options+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
fi
if ! "$cmake" -S "$source_dir" -B "$scratch" "${options[@]}" >"$scratch/configure.log" 2>&1; then
  echo "FAIL: the configure without the GUI failed:" >&2
  tail -n 40 "$scratch/configure.log" >&2
  exit 1
fi
if ! "$cmake" --build "$scratch" --target request_tests -j 2 >"$scratch/build.log" 2>&1; then
  echo "FAIL: request_tests does not build without the GUI:" >&2
  tail -n 40 "$scratch/build.log" >&2
  exit 1
fi
if ! "$scratch/tests/request/request_tests" --gtest_filter='RequestBasis.BoardNamesFollowTheLanguage' \
    >"$scratch/run.log" 2>&1; then
  echo "FAIL: the language test of request_tests without the GUI failed:" >&2
  tail -n 40 "$scratch/run.log" >&2
  exit 1
fi
echo "request_tests configures, builds and passes its language test without the GUI"
