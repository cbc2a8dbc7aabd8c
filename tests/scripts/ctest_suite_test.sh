#!/usr/bin/env bash
# Runs the test command (scripts/ctest-suite.sh) on a generated project of two tests, "fine",
# which passes, and "probe", which each case makes pass, fail, skip or disabled, and checks that
# the run passes or fails as it must and names the skipped test with its reason.
# Run as root, each case whose verdict differs without root runs again as uid 65534. That user
# may not reach the checkout (a clone in root's home folder, mode 0700, is closed to it): it runs
# a copy of the test command, with the files the command reads beside it, from the scratch folder.
# Usage: ctest_suite_test.sh SUITE_SCRIPT
set -uo pipefail
suite=${1:?usage: $0 SUITE_SCRIPT}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ctest-suite-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir "$scratch/src"
# The copy for the other user: the script, the skip judge beside it and the page of the reasons
# (docs/testing.md one folder up), as in the checkout.
user_suite=$scratch/checkout/scripts/$(basename "$suite")
mkdir -p "$scratch/checkout/scripts" "$scratch/checkout/docs"
cp "$suite" "$(dirname "$suite")/ctest-skips.py" "$scratch/checkout/scripts/" &&
  cp "$(dirname "$suite")/../docs/testing.md" "$scratch/checkout/docs/" &&
  chmod -R a+rX "$scratch/checkout" ||
  { echo "cannot copy the test command and what it reads into $scratch/checkout"; exit 1; }
cat >"$scratch/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(suite_check NONE)
enable_testing()
add_test(NAME fine COMMAND sh -c "echo fine")
add_test(NAME probe COMMAND sh ${CMAKE_SOURCE_DIR}/probe.sh)
# As gtest_discover_tests registers each test.
set_tests_properties(probe PROPERTIES SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
if(DISABLE_PROBE)
  set_tests_properties(probe PROPERTIES DISABLED TRUE)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/quillon-test-inventory.txt "test fine\ntest probe\n")
CMAKE

root=false
[[ $(id -u) -eq 0 ]] && root=true
if $root && ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$user_suite"; then
  echo "uid 65534 cannot reach $scratch (TMPDIR=${TMPDIR:-}): give the check a temporary folder it can enter"
  exit 1
fi
listed="needs root to act as another user"
# Each case: name | the probe's shell commands | disabled (0/1) | pass as root (0/1) | pass
# without root (0/1) | a text the run's output must hold.
cases=(
  "passes|echo ok|0|1|1|2 of the 2 tests ran"
  "fails|echo broken; exit 1|0|0|0|tests failed"
  "skips for an unlisted reason|echo 'SKIPPED: no frobnicator here'; exit 77|0|0|0|skipped: probe: no frobnicator here"
  "skips without a reason|exit 77|0|0|0|probe (it gave no reason)"
  "skips in GoogleTest for an unlisted reason|printf '[ RUN      ] A.B\\nx.cpp:3: Skipped\\nno frobnicator in gtest\\n\\n[  SKIPPED ] A.B (0 ms)\\n'|0|0|0|skipped: probe: no frobnicator in gtest"
  "skips in GoogleTest without a message|printf '[ RUN      ] A.B\\nx.cpp:3: Skipped\\n\\n[  SKIPPED ] A.B (0 ms)\\n'|0|0|0|probe (it gave no reason)"
  "skips for a reason listed for runs without root|echo 'SKIPPED: $listed'; exit 77|0|0|1|skipped: probe: $listed"
  "skips in GoogleTest for a listed reason with details|printf 'x.cpp:9: Skipped\\nno full file system for this test: tmpfs cannot be mounted: Operation not permitted\\n[  SKIPPED ] A.B (0 ms)\\n'|0|0|1|skipped: probe: no full file system for this test"
  "is disabled|echo ok|1|0|0|test probe"
)

failures=0
check() {  # name, expect pass (0/1), text, command...
  local name=$1 want=$2 text=$3
  shift 3
  local out code
  out=$("$@" 2>&1)
  code=$?
  if { ((want)) && ((code != 0)); } || { ((!want)) && ((code == 0)); } || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: a project whose test $name: the run exited $code (want $( ((want)) && echo 0 || echo non-zero)) and should say \"$text\"; it said:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "PASS: a project whose test $name"
  fi
}

for c in "${cases[@]}"; do
  IFS='|' read -r name body disabled as_root as_user text <<<"$c"
  printf '%s\n' "$body" >"$scratch/src/probe.sh"
  rm -rf "$scratch/build"
  cmake -S "$scratch/src" -B "$scratch/build" -DDISABLE_PROBE="$disabled" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; exit 1; }
  if $root; then
    check "$name (as root)" "$as_root" "$text" "$suite" "$scratch/build"
    # The same run by a user without root, where the reasons for such runs hold.
    ((as_root == as_user)) && continue
    chown -R 65534:65534 "$scratch/build"
    check "$name (without root)" "$as_user" "$text" \
      setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$scratch" "$user_suite" "$scratch/build"
  else
    check "$name" "$as_user" "$text" "$suite" "$scratch/build"
  fi
done
((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all cases passed"
