# The guest's half of disk_use_writers_rig.sh, run by busybox sh as root inside the disk rig. Each
# disk has an MBR with a partition at 2048 (its mailbox sector is LBA 39); a writer of numbered
# sectors at LBA 39 writes each of the first five by a path that shows no descriptor of the disk
# open for writing:
#   sda  SG_IO WRITE(10) through the disk's SCSI generic node /dev/sgN (open O_RDWR)
#   sdb  SG_IO WRITE(10) through a descriptor of /dev/sdb open only for reading (CAP_SYS_RAWIO)
#   sdc  an io_uring whose registered file is /dev/sdc, its descriptor closed
#   sdd  a shared writable mapping of /dev/sdd, its descriptor closed
#   sde  a thread of a process whose main thread exited
#   sdf  free: still knocked
# and then, in a second phase with one round of scans:
#   sda  a thread that unshared its descriptor table (unshare(CLONE_FILES)) before it opened the
#        disk, its main thread alive
# First a control run without scans, then the same writers during ROUNDS full scans and forced
# rescans: none of their sectors may be overwritten or put back older, and the scans must name
# each disk as in use by another program, with the writer's process id.
# Usage: disk_use_writers_guest.sh ROUNDS TOOL LIMIT   (TOOL: the guest's path of disk_use_rig)
rounds=${1:-2}
tool=${2:-/bin/disk_use_rig}
limit=${3:-400}
journal=/var/lib/quillon/mailbox-journal
. /rig/disk_use_guest_lib.sh
# The writer kind of each disk, in the order sda..sde.
kinds="sg rawio uring mapping thread"

none_of_ours_at_start
[ -n "$(ls /sys/block/sda/device/scsi_generic 2>/dev/null)" ]; check $? "sda has a SCSI generic node"

start() {  # NAME
  rm -f /tmp/stop /tmp/stop.*
  for k in $kinds; do
    d=$(disk_of $k)
    $tool writer $k /tmp/stop /dev/$d 39 >/tmp/$1.$k &
    eval pid_$k=$!
  done
}
needs() {  # NAME COUNT
  for k in $kinds; do need $1 "the numbered writes of the $k writer" /tmp/stop.$(disk_of $k) $2; done
}
verdict() {  # NAME
  touch /tmp/stop
  wait
  for k in $kinds; do
    read n bad older ours other kept </tmp/$1.$k
    [ "$bad$older$ours$other" = 0000 ] && [ "$kept" = kept ] && [ "${n:-0}" -gt 0 ]
    check $? "$1: every numbered sector of the $k writer on $(disk_of $k) read back as written ($n writes, $bad failed, $older older, $ours ours, $other other, the last $kept)"
  done
  for d in sda sdb sdc sdd sde sdf; do
    ours=$($tool ours /dev/$d 4096)
    [ "${ours%% *}" = 0 ]; check $? "$1: $d holds none of our sectors in its first 4096 ($ours)"
  done
}

# A phase: the writers of $kinds, a control run and a run during ROUNDS (in $1) of scans.
phase() {  # ROUNDS
  start control
  needs control 100
  verdict control
  start scans
  needs scans 30
  $tool scan "$1" >/tmp/scan.out 2>&1
  cat /tmp/scan.out
  needs scans 100
  verdict scans
  for k in $kinds; do
    d=$(disk_of $k)
    [ "$(scanned $d)" = 0 ]; check $? "the scans wrote nothing to $d, written by the $k writer ($(scanned $d) writes)"
    eval pid=\$pid_$k
    grep -q "QUILLON WRITERS RIG $(number_of $k).*is left alone: in use by another program: .*disk_use_rig (process $pid)" /tmp/scan.out
    check $? "the scans name $d as in use by the $k writer, process $pid"
  done
  [ "$(scanned sdf)" -gt 0 ]; check $? "the scans still knock the free sdf ($(scanned sdf) writes)"
}
phase "$rounds"
# Then a thread that unshared its descriptors (CLONE_FILES) writes sda, its main thread alive.
kinds=unshared
phase 1
n=$(ls $journal 2>/dev/null | grep -c '\.rec$')
[ "$n" = 0 ]; check $? "the journal is empty after the scans ($n records)"
sync
echo "$passed passed, $failed failed"
[ $failed = 0 ]
