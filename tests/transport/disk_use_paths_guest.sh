# A guest's half of disk_use_writers_rig.sh (its GUEST), run by busybox sh as root inside the disk rig. Each
# disk has an MBR with a partition at 2048 (its mailbox sector is LBA 39); a writer of numbered
# sectors at LBA 39 reaches each of the first five by a path that opens none of the disk's nodes
# in the guest's /dev, and starts after the manager's first scan:
#   sda  a node made in a private tmpfs of a mount namespace of its own (a container's, a guest's)
#   sdb  a node made in /tmp
#   sdc  a node made in /dev/block, a folder of /dev there before the scans
#   sdd  a descriptor a child opened through a node it made in /tmp, handed over SCM_RIGHTS
#   sde  such a descriptor taken from the child with pidfd_getfd
#   sdf  free: still knocked
# First a control run without scans; then the writers during the scans: after the first scan,
# ROUNDS full scans and forced rescans. None of their sectors may be put back older, none of ours
# may be left on a disk, and the disk written through the private mount namespace's node is left
# alone before a write of ours goes over one of its. Then the same for a reader of sdd whose setuid
# child writes through the descriptor it inherits. Last, a
# manager in a PID and mount namespace of its own with two writers holding disks from before it:
# it names them or says it cannot see them all.
# Usage: disk_use_paths_guest.sh ROUNDS TOOL LIMIT   (TOOL: the guest's path of disk_use_rig)
rounds=${1:-2}
tool=${2:-/bin/disk_use_rig}
limit=${3:-400}
journal=/var/lib/quillon/mailbox-journal
. /rig/disk_use_guest_lib.sh
kinds="nsnode tmpnode devnode scm pidfd"
mkdir -p /dev/block

none_of_ours_at_start

start() {  # NAME
  rm -f /tmp/stop /tmp/stop.*
  for k in $kinds; do
    $tool handed $k /tmp/stop /dev/$(disk_of $k) 39 >/tmp/$1.$k &
  done
}
needs() {  # NAME COUNT
  for k in $kinds; do need $1 "the numbered writes of the $k writer" /tmp/stop.$(disk_of $k) $2; done
}
images() {  # NAME
  for d in sda sdb sdc sdd sde sdf; do
    ours=$($tool ours /dev/$d 4096)
    [ "${ours%% *}" = 0 ]; check $? "$1: $d holds none of our sectors in its first 4096 ($ours)"
  done
}

start control
needs control 100
touch /tmp/stop
wait
for k in $kinds; do
  read n bad older ours other kept </tmp/control.$k
  [ "$bad$older$ours$other" = 0000 ] && [ "$kept" = kept ] && [ "${n:-0}" -gt 0 ]
  check $? "control: every numbered sector of the $k writer on $(disk_of $k) read back as written ($n writes)"
done
images control

rm -f /tmp/pause /tmp/pause.go
$tool scan-after "$rounds" /tmp/pause >/tmp/scan.out 2>&1 &
scanner=$!
while [ ! -f /tmp/pause ] && [ "$(cut -d. -f1 /proc/uptime)" -lt "$limit" ]; do usleep 100000; done
start scans
needs scans 30
touch /tmp/pause.go
wait $scanner
needs scans 60
touch /tmp/stop
wait
cat /tmp/scan.out
for k in $kinds; do
  d=$(disk_of $k)
  read n bad older ours other kept </tmp/scans.$k
  # A read-back of the writer's own may meet one of our sectors for as long as an exchange runs
  # (that is no loss); an older one of its own is a write of its put back, one at the end a sector
  # of ours left.
  [ "${older:-1}" = 0 ] && [ "$kept" = kept ] && [ "${n:-0}" -gt 0 ]
  check $? "scans: no numbered sector of the $k writer on $d was put back older, its last one kept ($n writes, $bad failed, $older older, $ours ours, $other other, $(scanned $d) scanner writes)"
  if grep -q "QUILLON WRITERS RIG $(number_of $k).*is left alone" /tmp/scan.out; then
    echo "INFO the scans left $d alone (the $k writer)"
  fi
done
grep -q "QUILLON WRITERS RIG 0.*is left alone" /tmp/scan.out
check $? "scans: sda, written through a node of a private mount namespace opened after the first scan, is left alone"
read n bad older ours other kept </tmp/scans.nsnode
[ "${ours:-1}" = 0 ]
check $? "scans: the writer through the private mount namespace's node never read back one of our sectors over its own ($ours times): it was left alone before the scans wrote again"
[ "$(scanned sdf)" -gt 0 ]; check $? "scans: the free sdf is still knocked ($(scanned sdf) writes)"
images scans

# A reader whose setuid child writes through the descriptor it inherits (SG_IO, CAP_SYS_RAWIO):
# the same process, the same descriptor, so no look shows a writer; what bounds it is the read
# before each write over the sector.
cp "$tool" /tmp/suid_tool && chmod 4755 /tmp/suid_tool
rm -f /tmp/stop /tmp/stop.* /tmp/pause /tmp/pause.go /tmp/go
$tool reader-then-root /tmp/stop /dev/sdd 39 /tmp/go /tmp/suid_tool >/tmp/setuid.sdd &
$tool scan-after "$rounds" /tmp/pause >/tmp/scan.out 2>&1 &
scanner=$!
while [ ! -f /tmp/pause ] && [ "$(cut -d. -f1 /proc/uptime)" -lt "$limit" ]; do usleep 100000; done
touch /tmp/go
need setuid "the numbered writes of the setuid child" /tmp/stop.sdd 30
touch /tmp/pause.go
wait $scanner
need setuid "the numbered writes of the setuid child" /tmp/stop.sdd 60
touch /tmp/stop
wait
cat /tmp/scan.out
read n bad older ours other kept </tmp/setuid.sdd
[ "${older:-1}" = 0 ] && [ "$kept" = kept ] && [ "${n:-0}" -gt 0 ]
check $? "setuid: no numbered sector of the setuid child of a reader on sdd was put back older, its last one kept ($n writes, $bad failed, $older older, $ours ours, $other other, $(scanned sdd) scanner writes)"
images setuid

# A manager in a PID and mount namespace of its own, with two writers holding disks from before.
rm -f /tmp/stop /tmp/stop.*
$tool numbered /tmp/stop /dev/sdb 39 >/tmp/held.sdb &
held_b=$!
$tool numbered /tmp/stop /dev/sdc 39 >/tmp/held.sdc &
held_c=$!
need held "the numbered writes of the writer of sdb" /tmp/stop.sdb 30
need held "the numbered writes of the writer of sdc" /tmp/stop.sdc 30
$tool nsscan 1 >/tmp/ns.out 2>&1
touch /tmp/stop
wait
cat /tmp/ns.out
named=0
for d in 1 2; do grep -q "QUILLON WRITERS RIG $d.*in use by another program" /tmp/ns.out && named=$((named + 1)); done
grep -q "cannot all be seen: .*PID namespace of its own" /tmp/ns.out || [ $named = 2 ]
check $? "a manager in a PID and mount namespace of its own names the two held writers ($named named) or says it cannot see them all"
for d in sdb sdc; do
  read n bad older ours other kept </tmp/held.$d
  [ "${older:-1}" = 0 ] && [ "$kept" = kept ]
  check $? "namespace: no numbered sector of the writer of $d was put back older ($n writes, $older older, $ours ours)"
done
images namespace
n=$(ls $journal 2>/dev/null | grep -c '\.rec$')
[ "$n" = 0 ]; check $? "the journal is empty after the scans ($n records)"
sync
echo "$passed passed, $failed failed"
[ $failed = 0 ]
