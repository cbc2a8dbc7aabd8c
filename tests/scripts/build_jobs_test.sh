#!/usr/bin/env bash
# The test command's job count (scripts/build-jobs.sh) on a table of machines: cores and
# MemAvailable (kB), with the memory a job takes, and the count QUILLON_JOBS sets; then the
# values it must refuse.
# Usage: build_jobs_test.sh SCRIPT
set -uo pipefail
script=${1:?usage: $0 SCRIPT}
failures=0
GIB=1048576  # kB

# cores | MemAvailable (kB) | GiB a job takes (empty: the default) | QUILLON_JOBS | jobs
cases=(
  "16|$((23 * GIB))||| 15"
  "16|$((20 * GIB))||| 13"
  "16|$((6 * GIB))||| 4"
  "16|$((3 * GIB / 2))||| 1"
  "16|$((3 * GIB / 2 - 1))||| 1"
  "16|512000||| 1"
  "16|0||| 1"
  "4|$((64 * GIB))||| 4"
  "1|$((64 * GIB))||| 1"
  "8|$((3 * GIB))||| 2"
  "8|$((3 * GIB - 1))||| 1"
  "16|$((23 * GIB))|3|| 7"
  "16|$((23 * GIB))|2.5|| 9"
  "16|$((23 * GIB))|0.5|| 16"
  "16|$((2 * GIB))||6| 6"
  "2|$((64 * GIB))||24| 24"
  "16|$((23 * GIB))||007| 7"
)
for c in "${cases[@]}"; do
  IFS='|' read -r cores available per_job set expected <<<"$c"
  expected=${expected// /}
  args=("${per_job:-1.5}" "$cores" "$available")
  if [[ -n $set ]]; then
    got=$(QUILLON_JOBS=$set "$script" "${args[@]}" 2>&1)
  else
    got=$(env -u QUILLON_JOBS "$script" "${args[@]}" 2>&1)
  fi
  if [[ $got == "$expected" ]]; then
    echo "PASS: $cores cores, MemAvailable $available kB${per_job:+, $per_job GiB a job}${set:+, QUILLON_JOBS=$set}: $got"
  else
    echo "FAIL: $cores cores, MemAvailable $available kB${per_job:+, $per_job GiB a job}${set:+, QUILLON_JOBS=$set}: got '$got', not $expected"
    failures=$((failures + 1))
  fi
done

# This machine's cores and memory, within its bounds.
for per_job in "" 0.5; do
  got=$(env -u QUILLON_JOBS "$script" $per_job)
  if [[ $got =~ ^[0-9]+$ ]] && ((got >= 1 && got <= $(nproc))); then
    echo "PASS: this machine${per_job:+, $per_job GiB a job}: $got"
  else
    echo "FAIL: this machine${per_job:+, $per_job GiB a job}: '$got' is not from 1 to $(nproc)"
    failures=$((failures + 1))
  fi
done

# Values that must be refused (exit status 2 and a line on standard error), never taken as a count.
# QUILLON_JOBS | cores | MemAvailable | GiB a job
refused=(
  "0|||"
  "-3|||"
  "four|||"
  "2x|||"
  "|0|1000|"
  "|x|1000|"
  "|4|-1|"
  "|4|lots|"
  "|4|1000|0"
  "|4|1000|1.25"
  "|4|1000|-1"
)
for c in "${refused[@]}"; do
  IFS='|' read -r set cores available per_job <<<"$c"
  args=()
  [[ -z $cores ]] || args+=("${per_job:-1.5}" "$cores" "$available")
  if [[ -n $set ]]; then
    out=$(QUILLON_JOBS=$set "$script" "${args[@]}" 2>&1 >/dev/null)
  else
    out=$(env -u QUILLON_JOBS "$script" "${args[@]}" 2>&1 >/dev/null)
  fi
  code=$?
  if ((code == 2)) && [[ $out == build-jobs:* ]]; then
    echo "PASS: refused: QUILLON_JOBS='$set' ${args[*]}"
  else
    echo "FAIL: QUILLON_JOBS='$set' ${args[*]}: exit $code, said '$out'"
    failures=$((failures + 1))
  fi
done

((failures == 0)) || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
