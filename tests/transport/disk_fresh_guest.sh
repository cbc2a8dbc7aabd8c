# The guest's half of disk_fresh_rig.sh, run by busybox sh as root inside the disk rig, with
# COUNT idle processes besides the guest's own. Its disks, all free and blank:
#   sda  the control: still knocked
#   sdb  a writer of numbered sectors at LBA 39 (held open O_RDWR | O_DIRECT) that opens it half a
#        second into the first scan, after that scan's first look: left alone, none of its
#        sectors overwritten or put back older
#   sdc  a writer that opens the disk, writes its numbered sector at LBA 39 and closes it again
#        every 100 to 300 ms (as dd does): no look shows it, so the first write-back that finds its
#        data stops the writes; the disk gets none after that, rescans included
# Usage: disk_fresh_guest.sh ROUNDS TOOL WRITER COUNT LIMIT   (TOOL: the guest's path of
#        disk_fresh_rig, WRITER that of disk_use_rig)
rounds=${1:-2}
tool=${2:-/bin/disk_fresh_rig}
writer=${3:-/bin/disk_use_rig}
count=${4:-2000}
limit=${5:-600}
. /rig/disk_use_guest_lib.sh

rm -f /tmp/stop /tmp/stop.*
$tool crowd /tmp/stop $count &
crowd_pid=$!
need start "the idle processes" /tmp/stop.crowd $count
processes=$(ls /proc | grep -c '^[0-9]*$')
[ "$processes" -ge "$count" ]; check $? "$processes processes run in the guest"

$tool dd /tmp/stop /dev/sdc 39 >/tmp/dd.out &
dd_pid=$!
need start "the open-write-close writer's writes" /tmp/stop.dd 3
$tool scan $rounds >/tmp/scan.out 2>&1 &
scan_pid=$!
usleep 500000
$writer numbered /tmp/stop /dev/sdb 39 >/tmp/numbered.out &
numbered_pid=$!
wait $scan_pid
cat /tmp/scan.out
touch /tmp/stop
wait $dd_pid $numbered_pid $crowd_pid

read n bad older ours other kept </tmp/numbered.out
[ "$bad$older$ours$other" = 0000 ] && [ "$kept" = kept ] && [ "$n" -gt 0 ]
check $? "the writer that opened sdb half a second into the scan, with $processes processes, lost nothing ($n writes, $bad failed, $older older, $ours ours, $other other, the last $kept)"
grep -q "QUILLON FRESH RIG 1.*is left alone: in use by another program: open for writing by disk_use_rig" /tmp/scan.out
check $? "the scans name sdb as open for writing by disk_use_rig"
[ "$(scanned sda)" -gt 0 ]; check $? "the scans still knock the free sda ($(scanned sda) writes)"
left=$(sed -n 's/^left alone for the run: sdc after \([0-9]*\) in scan [0-9]*$/\1/p' /tmp/scan.out)
left_in=$(sed -n 's/^left alone for the run: sdc after [0-9]* in scan \([0-9]*\)$/\1/p' /tmp/scan.out)
[ -n "$left" ]; check $? "sdc is left alone for the run once a write-back found the other writer's data"
[ -n "$left" ] && [ "$left" -gt 0 ] && [ "$(scanned sdc)" = "$left" ]
check $? "sdc got no write after that write-back ($left writes before it, $(scanned sdc) in all)"
[ "$(grep -c 'QUILLON FRESH RIG 2.*is left alone for as long as the manager runs' /tmp/scan.out)" = 1 ]
check $? "sdc is named once as left alone for the run"
# Once nothing opens the disks' nodes and keeps them any more (sdb held open, sdc left alone for
# the run), the scans that follow within a minute of the last look take none. sdc's writer opens
# and closes, which costs no look, and only the write-back that finds its data stops the writes to
# sdc, in the first scan or, by how its writes fall against the exchanges, a later one: the scans
# after that one are the quiet ones.
later=$(awk -v after="${left_in:-99}" '/^scan [0-9]+: / { if ($2 + 0 > after) print $5 }' /tmp/scan.out | sort -u | tr '\n' ' ')
[ "$later" = "0 " ]
check $? "the scans after the one that left sdc alone (scan ${left_in:-none}) take no look at the kernel (${later}looks)"
read writes over </tmp/dd.out
echo "the open-write-close writer: $writes writes, its sector found changed $over times"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
