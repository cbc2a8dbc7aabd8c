#!/usr/bin/env bash
# Prints how many parallel jobs a build stage of the test command runs: one per GIB_PER_JOB of the
# memory available now (MemAvailable), at least one and at most one per core, so that a machine
# with many cores and little memory (or other work on it) does not run the compiler out of memory.
# QUILLON_JOBS, when set, is the count whatever the machine has (a whole number from 1 on).
# Usage: scripts/build-jobs.sh [GIB_PER_JOB [CORES MEM_AVAILABLE_KIB]]
#   GIB_PER_JOB defaults to 1.5 (a decimal with at most one digit after the point); CORES and
#   MEM_AVAILABLE_KIB to nproc and /proc/meminfo's MemAvailable (in kB): a test gives them.
set -euo pipefail

fail() {
  echo "build-jobs: $*" >&2
  exit 2
}

if [[ -n ${QUILLON_JOBS:-} ]]; then
  [[ $QUILLON_JOBS =~ ^[0-9]+$ ]] && ((10#$QUILLON_JOBS >= 1)) ||
    fail "QUILLON_JOBS must be a whole number from 1 on, not '$QUILLON_JOBS'"
  echo $((10#$QUILLON_JOBS))
  exit 0
fi

per_job=${1:-1.5}
if (($# >= 3)); then
  cores=$2
  available=$3
else
  cores=$(nproc)
  available=$(awk '$1 == "MemAvailable:" {print $2; found = 1} END {if (!found) print ""}' /proc/meminfo)
  [[ -n $available ]] || fail "/proc/meminfo gives no MemAvailable"
fi
[[ $cores =~ ^[0-9]+$ ]] && ((10#$cores >= 1)) || fail "the core count must be a whole number from 1 on, not '$cores'"
[[ $available =~ ^[0-9]+$ ]] || fail "MemAvailable must be a whole number of kB, not '$available'"
[[ $per_job =~ ^([0-9]+)(\.([0-9]))?$ ]] || fail "the memory a job takes must be like 1.5 (GiB), not '$per_job'"
# In tenths of a GiB, so the shell's whole numbers do.
tenths=$((10#${BASH_REMATCH[1]} * 10 + 10#${BASH_REMATCH[3]:-0}))
((tenths >= 1)) || fail "the memory a job takes must be more than 0"
cores=$((10#$cores))
available=$((10#$available))

# kB per job: tenths of a GiB times 1048576 / 10.
jobs=$((available * 10 / (tenths * 1048576)))
((jobs >= 1)) || jobs=1
((jobs <= cores)) || jobs=$cores
echo "$jobs"
