#!/usr/bin/env bash
# Runs the whole test suite of one build folder with ctest and fails unless it ran all of it.
# Usage: scripts/ctest-suite.sh BUILD [ctest options, e.g. -j 8 --timeout 300]
#
# The build's test inventory (quillon-test-inventory.txt, written by CMake from the folders'
# test registrations: cmake/TestInventory.cmake) names every test program and every test added
# by name. The run fails when the build has no inventory (configured without the tests), when
# ctest knows no test, when a program of the inventory has no test or a named test is missing,
# and when ctest ran fewer tests than it lists. A skipped test does not count as run: each one is
# named with its reason (the "SKIPPED: reason" line of a test script, the message of a
# GTEST_SKIP), and the run fails unless every reason is one that the section "Tests that may be
# skipped" of docs/testing.md lists and applies to this run (a reason for runs without root fails a run as
# root). A disabled test, and a skip that gives no reason, always fail the run. Options that pick a
# part of the suite (-R, -E, -L, -I, ...) would fail the count: this command is for the whole suite.
set -euo pipefail
build=${1:?usage: $0 BUILD [ctest options]}
shift
inventory=$build/quillon-test-inventory.txt
reasons=$(dirname "$0")/../docs/testing.md
# The text as an extended regular expression that matches it literally.
literal() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }
fail() {
  echo "test run of $build: $*" >&2
  exit 1
}
[[ -f $inventory ]] || fail "no test inventory ($inventory): the folder is not configured with -DQUILLON_TESTS=ON"
[[ -f $reasons ]] || fail "no docs/testing.md beside the scripts ($reasons) to list the reasons a test may be skipped for"

listing=$(mktemp)
results=$(mktemp)
trap 'rm -f "$listing" "$results"' EXIT
ctest --test-dir "$build" --show-only -V >"$listing" 2>&1 || fail "ctest cannot list the tests: $(tail -n 3 "$listing")"
listed=$(sed -n 's/^Total Tests: \([0-9]\+\)$/\1/p' "$listing")
[[ -n $listed && $listed -gt 0 ]] || fail "ctest lists no test"

programs=0
plain=0
missing=()
while read -r kind what; do
  case $kind in
    program)
      programs=$((programs + 1))
      # Each discovered test runs its program: "<n>: Test command: <program> "--gtest_filter=...".
      grep -qE "Test command: $(literal "$what")( |\$)" "$listing" || missing+=("$what")
      ;;
    test)
      plain=$((plain + 1))
      grep -qE "^ *Test +#[0-9]+: $(literal "$what")\$" "$listing" || missing+=("test $what")
      ;;
    '') ;;
    *) fail "unreadable inventory line: $kind $what" ;;
  esac
done <"$inventory"
((${#missing[@]} == 0)) || fail "no test listed for: ${missing[*]}"
minimum=$((programs + plain))
((listed >= minimum)) || fail "ctest lists $listed tests, fewer than the $minimum programs and named tests of the inventory"
echo "test inventory of $build: $programs programs and $plain named tests; ctest lists $listed tests"

status=0
# The results file keeps each test's status and output (skipped tests' too, in full).
ctest --test-dir "$build" --no-tests=error --output-junit "$results" --test-output-size-passed 1048576 \
  --test-output-size-failed 1048576 "$@" 2>&1 || status=$?
verdict=0
python3 "$(dirname "$0")/ctest-skips.py" "$results" "$reasons" "$listed" "$build" || verdict=$?
((status == 0)) || exit "$status"
((verdict == 0)) || exit 1
