#!/usr/bin/env bash
# A build without the GUI (QUILLON_GUI=OFF, the tests on, the benchmarks off) configures, builds the
# request tests, which need the translations but no widget, and their language test passes.
# The build folder BUILD_DIR is kept between runs, so a second run of the suite (the test command
# runs it again under another locale) only checks that nothing changed. The build uses the
# compiler and the compiler launcher of the build folder that runs the check (ccache, when that
# one uses it), two jobs.
# Usage: gui_off_build_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX_COMPILER [LAUNCHER]
set -uo pipefail
usage="usage: $0 SOURCE_DIR BUILD_DIR CMAKE CXX_COMPILER [LAUNCHER]"
source_dir=${1:?$usage}
folder=${2:?$usage}
cmake=${3:?$usage}
compiler=${4:?$usage}
launcher=${5:-}
mkdir -p "$folder" || exit 1

options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_GUI=OFF -DQUILLON_TESTS=ON
  -DQUILLON_BENCHMARKS=OFF -DQUILLON_SANITIZE=OFF -DQUILLON_WERROR=ON "-DCMAKE_CXX_COMPILER=$compiler")
if [[ -n $launcher ]]; then
  options+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
fi
if ! "$cmake" -S "$source_dir" -B "$folder" "${options[@]}" >"$folder/configure.log" 2>&1; then
  echo "FAIL: the configure without the GUI failed:" >&2
  tail -n 40 "$folder/configure.log" >&2
  exit 1
fi
if ! "$cmake" --build "$folder" --target request_tests -j 2 >"$folder/build.log" 2>&1; then
  echo "FAIL: request_tests does not build without the GUI:" >&2
  tail -n 40 "$folder/build.log" >&2
  exit 1
fi
if ! "$folder/tests/request/request_tests" --gtest_filter='RequestBasis.BoardNamesFollowTheLanguage' \
    >"$folder/run.log" 2>&1; then
  echo "FAIL: the language test of request_tests without the GUI failed:" >&2
  tail -n 40 "$folder/run.log" >&2
  exit 1
fi
echo "request_tests configures, builds and passes its language test without the GUI"
