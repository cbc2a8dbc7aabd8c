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
# The disk (sda, sdb, ...) and the writer's number (0, 1, ...) of writer kind $1, by its place in
# the caller's `kinds` (one kind a disk, in the order sda..sde).
disk_of() { echo "$kinds" | tr ' ' '\n' | grep -n "^$1\$" | cut -d: -f1 | tr 12345 abcde | sed 's/^/sd/'; }
number_of() { echo "$kinds" | tr ' ' '\n' | grep -n "^$1\$" | cut -d: -f1 | awk '{print $1 - 1}'; }
# Before anything runs, no disk holds a sector of ours (`tool` is the guest's disk_use_rig).
none_of_ours_at_start() {
  for d in sda sdb sdc sdd sde sdf; do
    [ "$($tool ours /dev/$d 4096 | cut -d' ' -f1)" = 0 ] || check 1 "$d holds none of our sectors at the start"
  done
}
