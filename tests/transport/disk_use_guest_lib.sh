# Sourced by the guests' halves of the disk-use rig tests (busybox sh, root, in the disk rig): the
# checks, their counts and the wait for a phase's work. Set `limit` (seconds since the guest
# booted) before a phase waits.
passed=0 failed=0 harness=0
check() {  # STATUS WHAT
  if [ "$1" = 0 ]; then echo "PASS $2"; passed=$((passed + 1)); else echo "FAIL $2"; failed=$((failed + 1)); fi
}
# The first number in file $1 (a loop's count of work done so far), 0 before it has one.
count_of() { n=$(cut -d' ' -f1 "$1" 2>/dev/null); echo "${n:-0}"; }
# A phase's work: the count in FILE reaching COUNT (WHAT says what it counts) before the limit;
# else a fault of the harness, not of the scans.
need() {  # PHASE WHAT FILE COUNT
  while [ "$(count_of "$3")" -lt "$4" ]; do
    if [ "$(cut -d. -f1 /proc/uptime)" -ge "$limit" ]; then
      echo "FAIL harness fault, not a fault of the scans: $1: $2 reached $(count_of "$3") of $4 before the test's limit: that work did not run"
      failed=$((failed + 1)); harness=1
      return 1
    fi
    usleep 100000
  done
}
# The writes the last scans made to disk $1 (their "scanner writes:" line in /tmp/scan.out).
scanned() { sed -n "s/^scanner writes:.* $1=\([0-9]*\).*/\1/p" /tmp/scan.out; }
