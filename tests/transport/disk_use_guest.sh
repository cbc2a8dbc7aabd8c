# The guest's half of disk_use_rig.sh, run by busybox sh as root inside the disk rig. Its disks:
#   sda  ext4 on the whole disk (32 GiB), mounted with errors=remount-ro, a writer on it
#   sdb  an LVM physical volume on the whole disk (its metadata area from 4 KiB to 1 MiB holds
#        LBA 39), lvextend and lvreduce in turns on its volume
#   sdc  md RAID 1 members on whole disks with an internal bitmap (8 TB each, the default bitmap
#   sdd  chunk: LBA 39 holds bitmap bits), a writer on fresh chunks whose bits lie there
#   sde  an MBR partition at 2048 with a mounted ext4, the mailbox sector in the gap before it
#   sdf  a plain GPT disk
# First a control run does the work for a while without scans, then the same work runs during
# ROUNDS full scans and forced rescans; the checks after each are the same.
# Then the same disks, freed, are used by paths an exclusive open of the disk does not meet, each
# over LBA 39, the mailbox sector of its table (again a control run, then one round of scans):
#   sda  a loop device over the whole disk, its ext4 mounted from the loop device, a writer on it
#   sdb  a loop device over the whole disk, a writer of numbered sectors at its LBA 39
#   sdc  a loop device over the table's partition 34+65502, an ext4 on it mounted
#   sdd  a mounted partition 34+65502 that the kernel keeps after the table was rewritten to one
#        at 65536 without a re-read (sfdisk --no-reread)
#   sde  a partition 34+2014 added with BLKPG (addpart) that the table does not hold, mounted
#   sdf  an MBR entry of type 0 over 34+2014, mounted (the GPT's sector 0 put back afterwards)
# and last, after one more change (one round of scans):
#   sde  a logical partition at 36 of an extended entry 34+2, mounted; sdf free again
# and then, freed again, disks used through loop devices whose backing name no longer leads to
# the disk, and by programs that hold a disk open without a claim (see the section's head).
# None of these disks may get a write from the scans; the free disk still does.
# Every phase waits for its own amount of work (writes, reads, looks, commands) rather than a
# time: a guest that the host starves is only slower. A phase whose work did not all run before
# LIMIT (seconds since the guest booted) fails as a fault of the harness, naming what did not run.
# Usage: disk_use_guest.sh ROUNDS TOOL LIMIT   (TOOL: the guest's path of disk_use_rig)
rounds=${1:-2}
tool=${2:-/bin/disk_use_rig}
limit=${3:-600}
journal=/var/lib/quillon/mailbox-journal
. /rig/disk_use_guest_lib.sh
lvmc='devices{obtain_device_list_from_udev=0} activation{udev_sync=0 udev_rules=0} global{locking_dir="/run/lock/lvm"}'
lv() { cmd=$1; shift; lvm "$cmd" --config "$lvmc" "$@"; }
writes() { $tool stat "$1" | cut -d' ' -f1; }
# Runs the scans ($1 rounds) and prints their output, the disks they name among it.
scans() { $tool scan "$1" >/tmp/scan.out 2>&1; cat /tmp/scan.out; }

mkdir -p /mnt/ext4 /mnt/part /mnt/la /mnt/lb /mnt/lc /run/lock/lvm /etc/lvm
mount -t ext4 -o errors=remount-ro /dev/sda /mnt/ext4 || check 1 "mount the whole-disk ext4"
mount -t ext4 /dev/sde1 /mnt/part || check 1 "mount the partition of sde"
lv pvcreate -q /dev/sdb >/dev/null && lv vgcreate -q -s 1M vg0 /dev/sdb >/dev/null &&
  lv lvcreate -q -Zn -l 4 -n lv0 vg0 >/dev/null || check 1 "make the LVM volume group"
mdadm --create /dev/md0 --run --quiet --level=1 --raid-devices=2 --bitmap=internal --assume-clean \
  --metadata=1.2 /dev/sdc /dev/sdd || check 1 "make the md RAID 1"
# The bitmap daemon clears a chunk's bit a while after its last write: far later here, so every
# bit a writer set stays set unless someone else writes the sector.
echo 3600 >/sys/block/md0/md/bitmap/time_base
mdchunk=$(cat /sys/block/md0/md/bitmap/chunksize)
# LBA 39 of a member: bitmap bits (39 - 16) * 512 - 256 header bytes in, 4096 bits of them.
firstbit=92160
for d in sda sdb sdc sdd sde sdf; do
  [ "$($tool ours /dev/$d 4096 | cut -d' ' -f1)" = 0 ] || check 1 "$d holds none of our sectors at the start"
done
sdf_before=$($tool hash /dev/sdf 4096)
# Directories at the top spread over the block groups (ext4's Orlov allocator), so the writer's
# blocks and the descriptors it changes lie all over the disk, group 254 of LBA 39 among them.
for d in $(seq 0 47); do mkdir -p /mnt/ext4/d$d; done
dmesg -c >/dev/null

# The work of one run, until /tmp/stop exists: files written and synced on the ext4, fresh md
# chunks written (each bit's chunk once) from bit FIRST on, lvextend and lvreduce in turns.
work() {  # NAME FIRST
  name=$1 first=$2
  rm -f /tmp/stop /tmp/stop.* /tmp/$name.*
  (i=0
   while [ ! -e /tmp/stop ]; do
     dd if=/dev/urandom of=/mnt/ext4/d$((i % 48))/f$((i / 48 % 3)) bs=64k count=4 conv=fsync 2>/dev/null ||
       echo "write $i" >>/tmp/$name.ext4
     i=$((i + 1)); echo $i >/tmp/$name.ext4n
   done) &
  ext4_pid=$!
  (k=0
   while [ ! -e /tmp/stop ] && [ $k -lt 1000 ]; do
     dd if=/dev/urandom of=/dev/md0 bs=4096 count=1 seek=$(((first + k) * (mdchunk / 4096))) conv=notrunc,fsync 2>/dev/null ||
       echo "md write $k" >>/tmp/$name.mderr
     k=$((k + 1)); echo $k >/tmp/$name.chunks
     usleep 700000
   done) &
  md_pid=$!
  # What the mounted ext4 and md see meanwhile: the kernel's copy of the ext4's LBA 39, and the
  # bits on the members of the chunks written so far.
  $tool watch /tmp/stop /tmp/$name.chunks $first /dev/sda /dev/sdc /dev/sdd >/tmp/$name.watch &
  watch_pid=$!
  (ok=0 bad=0
   while [ ! -e /tmp/stop ]; do
     if [ $(((ok + bad) % 2)) = 0 ]; then step="lvextend -q -l +1"; else step="lvreduce -q -f -l -1"; fi
     if lv $step vg0/lv0 >/tmp/$name.lvout 2>&1; then
       ok=$((ok + 1))
     else
       bad=$((bad + 1)); head -n 2 /tmp/$name.lvout >>/tmp/$name.lverr
     fi
     echo "$ok $bad" >/tmp/$name.lvm
   done) &
  lvm_pid=$!
}
# The work of a phase of the first part: COUNT times the least amount of each kind.
needs() {  # NAME COUNT
  need $1 "the ext4 writer's writes" /tmp/$1.ext4n $((8 * $2))
  need $1 "the md writer's chunks" /tmp/$1.chunks $((4 * $2))
  need $1 "the LVM commands" /tmp/$1.lvm $((2 * $2))
  need $1 "the watch's looks" /tmp/stop.looks $((20 * $2))
}
finish() {  # NAME
  touch /tmp/stop
  wait $ext4_pid $md_pid $lvm_pid $watch_pid
}
# The checks of one run.
verdict() {  # NAME
  name=$1
  log=$(dmesg -c | grep -E 'EXT4-fs error|EXT4-fs warning|JBD2|Buffer I/O error|md0.*(error|fail)')
  [ -z "$log" ]; check $? "$name: the kernel log holds no ext4, JBD2 or md error${log:+: $log}"
  [ ! -s /tmp/$name.ext4 ]; check $? "$name: every write to the ext4 succeeded$( [ -s /tmp/$name.ext4 ] && echo ": $(wc -l </tmp/$name.ext4) failed")"
  grep -q ' /mnt/ext4 ext4 rw' /proc/mounts; check $? "$name: the ext4 is still mounted read-write"
  read ok bad </tmp/$name.lvm
  [ "$bad" = 0 ]; check $? "$name: $bad of $((ok + bad)) LVM commands failed$( [ -s /tmp/$name.lverr ] && echo ": $(head -n 2 /tmp/$name.lverr | tr '\n' ' ')")"
  out=$(lv vgck vg0 2>&1); code=$?
  [ $code = 0 ] && ! echo "$out" | grep -qiE 'checksum|error|not found'; check $? "$name: vgck vg0 is clean${out:+: $out}"
  out=$(lv pvck /dev/sdb 2>&1); code=$?
  [ $code = 0 ] && ! echo "$out" | grep -qiE 'checksum|error|bad'; check $? "$name: pvck /dev/sdb is clean$( [ $code = 0 ] || echo ": $out")"
  read samples cached missing most </tmp/$name.watch
  [ "$cached" = 0 ]; check $? "$name: the kernel's copy of LBA 39 of the mounted ext4 never held our sector ($cached of $samples looks)"
  [ "$missing" = 0 ]; check $? "$name: md's bitmap bits of the chunks written stay set on the members all along ($missing of $samples looks missed up to $most bits)"
  chunks=$(cat /tmp/$name.chunks)
  [ ! -s /tmp/$name.mderr ]; check $? "$name: every write to the md array succeeded"
  for m in sdc sdd; do
    set=$($tool bits /dev/$m $2 $chunks)
    [ "$set" = "$chunks" ]; check $? "$name: $m keeps the bitmap bit of each of the $chunks chunks written ($set set)"
  done
  for d in sda sdb sdc sdd sde sdf; do
    ours=$($tool ours /dev/$d 4096)
    [ "${ours%% *}" = 0 ]; check $? "$name: $d holds none of our sectors in its first 4096 ($ours)"
  done
  [ "$($tool hash /dev/sdf 4096)" = "$sdf_before" ]; check $? "$name: every sector of the plain disk is as before"
}

# The control: the same work for a while, without scans.
sde_before=$(writes sde)
work control $firstbit
needs control 2
finish
control_writes=$(($(writes sde) - sde_before))
verdict control $firstbit

# The work during the scans.
sde_before=$(writes sde)
work scans $((firstbit + 1000))
needs scans 1
scans "$rounds"
needs scans 2
finish
scan_writes=$(($(writes sde) - sde_before))
verdict scans $((firstbit + 1000))
# The disk whose mailbox sector lies in the gap before its mounted partition is still knocked:
# each full scan writes it at least twice (knock and write-back) beyond what the control saw.
[ $((scan_writes - control_writes)) -ge $((2 * rounds)) ]
check $? "the disk with a mounted partition is still knocked in its gap ($scan_writes writes during the scans, $control_writes in the control)"

for d in sda sdb sdc sdd; do
  [ "$(scanned $d)" = 0 ]; check $? "the scans wrote nothing to $d, held whole ($(scanned $d) writes)"
done
for d in sde sdf; do
  [ "$(scanned $d)" -gt 0 ]; check $? "the scans still knock $d ($(scanned $d) writes)"
done

n=$(ls $journal 2>/dev/null | grep -c '\.rec$')
[ "$n" = 0 ]; check $? "the journal is empty after the scans ($n records)"
umount /mnt/ext4 && umount /mnt/part || check 1 "unmount the file systems"
lv vgchange -q -an vg0 >/dev/null || check 1 "deactivate vg0"
mdadm --stop --quiet /dev/md0 || check 1 "stop md0"
sync

# ---- Paths the exclusive open does not meet, and partitions only the kernel keeps ----------
mkdir -p /mnt/lpart /mnt/reread /mnt/added /mnt/type0 /mnt/logical
losetup /dev/loop0 /dev/sda && mount -t ext4 -o errors=remount-ro /dev/loop0 /mnt/ext4 ||
  check 1 "mount the whole-disk ext4 through a loop device"
losetup /dev/loop1 /dev/sdb || check 1 "a loop device over sdb"
printf 'label: dos\nstart=65536, size=65536, type=83\nstart=34, size=65502, type=83\n' | sfdisk -q /dev/sdc 2>/dev/null &&
  losetup /dev/loop2 /dev/sdc2 && mkfs.ext4 -q /dev/loop2 && mount -t ext4 /dev/loop2 /mnt/lpart ||
  check 1 "mount an ext4 through a loop device over sdc2"
printf 'label: dos\nstart=34, size=65502, type=83\n' | sfdisk -q /dev/sdd 2>/dev/null && mkfs.ext4 -q /dev/sdd1 &&
  mount -t ext4 /dev/sdd1 /mnt/reread &&
  printf 'label: dos\nstart=65536, size=65536, type=83\n' | sfdisk -q --no-reread --force /dev/sdd >/dev/null 2>&1
[ "$(cat /sys/block/sdd/sdd1/start 2>/dev/null)" = 34 ] && sfdisk -d /dev/sdd 2>/dev/null | grep -q 'start= *65536' 
check $? "the kernel keeps sdd1 at 34 after the table was rewritten to 65536 without a re-read"
addpart /dev/sde 2 34 2014 && mkfs.ext4 -q /dev/sde2 && mount -t ext4 /dev/sde2 /mnt/added ||
  check 1 "mount a partition added with BLKPG over 34+2014 of sde"
dd if=/dev/sdf of=/tmp/sdf0 bs=512 count=1 2>/dev/null
$tool table /dev/sdf 0 2048:129024:83 34:2014:0 && blockdev --rereadpt /dev/sdf && mkfs.ext4 -q /dev/sdf2 &&
  mount -t ext4 /dev/sdf2 /mnt/type0 || check 1 "mount the type-0 MBR entry 34+2014 of sdf"

# The work: files written and synced on the ext4 over loop0 and on each mounted partition, and
# numbered sectors written to LBA 39 of loop1, until /tmp/stop exists.
work2() {  # NAME
  name=$1
  rm -f /tmp/stop /tmp/stop.* /tmp/$name.*
  (i=0
   while [ ! -e /tmp/stop ]; do
     for m in ext4/d$((i % 48)) lpart reread added type0; do
       dd if=/dev/urandom of=/mnt/$m/f$((i % 3)) bs=4k count=4 conv=fsync 2>/dev/null || echo "$m $i" >>/tmp/$name.fs
     done
     i=$((i + 1)); echo $i >/tmp/$name.fsn
   done) &
  fs_pid=$!
  $tool numbered /tmp/stop /dev/loop1 39 >/tmp/$name.numbered &
  numbered_pid=$!
  $tool watch /tmp/stop /dev/null 0 /dev/loop0 /dev/loop0 >/tmp/$name.watch &
  watch_pid=$!
}
needs2() {  # NAME COUNT
  need $1 "the file systems' writer's rounds" /tmp/$1.fsn $((2 * $2))
  need $1 "the numbered writes through loop1" /tmp/stop.loop1 $((100 * $2))
  need $1 "the watch's looks" /tmp/stop.looks $((10 * $2))
}
verdict2() {  # NAME
  name=$1
  touch /tmp/stop
  wait $fs_pid $numbered_pid $watch_pid
  log=$(dmesg -c | grep -E 'EXT4-fs error|EXT4-fs warning|JBD2|Buffer I/O error|I/O error|Page cache invalidation')
  [ -z "$log" ]; check $? "$name: the kernel log holds no file system or I/O error${log:+: $log}"
  [ ! -s /tmp/$name.fs ]; check $? "$name: every write to the mounted file systems succeeded$( [ -s /tmp/$name.fs ] && echo ": $(head -n 3 /tmp/$name.fs | tr '\n' ' ')")"
  read n bad older ours other kept </tmp/$name.numbered
  [ "$bad$older$ours$other" = 0000 ] && [ "$kept" = kept ] && [ "$n" -gt 0 ]
  check $? "$name: every numbered sector written through loop1 read back as written ($n writes, $bad failed, $older older, $ours ours, $other other, the last $kept)"
  read samples cached missing most </tmp/$name.watch
  [ "$cached" = 0 ]; check $? "$name: the kernel's copy of LBA 39 of the ext4 over loop0 never held our sector ($cached of $samples looks)"
  grep -q ' /mnt/ext4 ext4 rw' /proc/mounts; check $? "$name: the ext4 over loop0 is still mounted read-write"
  for d in sda sdb sdc sdd sde sdf; do
    ours=$($tool ours /dev/$d 4096)
    [ "${ours%% *}" = 0 ]; check $? "$name: $d holds none of our sectors in its first 4096 ($ours)"
  done
}
dmesg -c >/dev/null
work2 paths-control
needs2 paths-control 2
verdict2 paths-control
work2 paths-scans
needs2 paths-scans 1
scans 1
needs2 paths-scans 2
verdict2 paths-scans
for d in sda sdb sdc sdd sde sdf; do
  [ "$(scanned $d)" = 0 ]; check $? "the scans wrote nothing to $d, used through a path of the kernel's ($(scanned $d) writes)"
done

# A logical partition outside its extended entry, and a free disk.
umount /mnt/added && delpart /dev/sde 2 && umount /mnt/type0 &&
  dd if=/tmp/sdf0 of=/dev/sdf bs=512 count=1 conv=notrunc,fsync 2>/dev/null && blockdev --rereadpt /dev/sdf &&
  $tool table /dev/sde 0 2048:129024:83 34:2:5 && $tool table /dev/sde 34 2:2010:83 &&
  blockdev --rereadpt /dev/sde && mkfs.ext4 -q /dev/sde5 && mount -t ext4 /dev/sde5 /mnt/logical ||
  check 1 "mount the logical partition at 36 of the extended entry 34+2 of sde"
[ "$(cat /sys/block/sde/sde5/start 2>/dev/null)" = 36 ]; check $? "the kernel puts sde5 at 36"
scans 1
[ "$(scanned sde)" = 0 ]; check $? "the scans wrote nothing to sde, its logical partition mounted ($(scanned sde) writes)"
[ "$(scanned sdf)" -gt 0 ]; check $? "the scans still knock the free sdf ($(scanned sdf) writes)"
for d in sde sdf; do
  ours=$($tool ours /dev/$d 4096)
  [ "${ours%% *}" = 0 ]; check $? "$d holds none of our sectors in its first 4096 after the last scans ($ours)"
done

n=$(ls $journal 2>/dev/null | grep -c '\.rec$')
[ "$n" = 0 ]; check $? "the journal is empty after every scan ($n records)"
umount /mnt/ext4 && umount /mnt/lpart && umount /mnt/reread && umount /mnt/logical ||
  check 1 "unmount the file systems"
losetup -d /dev/loop0 && losetup -d /dev/loop1 && losetup -d /dev/loop2 || check 1 "detach the loop devices"
sync

# ---- Loop devices by any name, and programs that hold a disk open without a claim ------------
# The disks, freed, used by paths whose names no longer lead to them, each over LBA 39:
#   sda  a loop device (64 MiB) over a node made with mknod and deleted after losetup
#   sdb  a loop device over a node in a tmpfs of a mount namespace that has ended
#   sdc  a loop device over a node bind-mounted on a file and lazily unmounted (backing_file "/")
#   sdd  a program that holds the whole disk open O_RDWR | O_DIRECT, writing numbered sectors at
#        LBA 39 (no exclusive claim, no holder: only /proc shows it)
#   sde  a program that holds the whole disk open only for reading, reading LBA 39, without
#        CAP_SYS_RAWIO (with it, SG_IO could write through that descriptor): still knocked
#   sdf  free: still knocked
# First a writer of numbered sectors at LBA 39 of each loop device, then an ext4 of 1 KiB blocks
# without resize blocks (LBA 39 among its bitmaps and inode tables) made on each loop device and
# mounted from it, files made and removed on it; each against a control run.
majmin() { tr ':' ' ' </sys/block/$1/dev; }
# busybox sh runs its own applets before a program on PATH: util-linux's losetup (--sizelimit) and
# unshare (a private mount namespace) by their paths.
losetup_ul=/bin/losetup unshare_ul=/bin/unshare
mknod /tmp/node-sda b $(majmin sda) && $losetup_ul --sizelimit 67108864 /dev/loop3 /tmp/node-sda && rm /tmp/node-sda ||
  check 1 "a loop device over a node of sda deleted after losetup"
mkdir -p /mnt/ns
$unshare_ul -m /bin/sh -c "mount -t tmpfs ns /mnt/ns && mknod /mnt/ns/node b $(majmin sdb) &&
  $losetup_ul --sizelimit 67108864 /dev/loop4 /mnt/ns/node" || check 1 "a loop device over a node of sdb in a mount namespace that ended"
mknod /tmp/node-sdc b $(majmin sdc) && : >/tmp/bind-target && mount --bind /tmp/node-sdc /tmp/bind-target &&
  $losetup_ul --sizelimit 67108864 /dev/loop5 /tmp/bind-target && umount -l /tmp/bind-target && rm /tmp/node-sdc ||
  check 1 "a loop device over a node of sdc bound on a file, lazily unmounted"
for l in 3 4 5; do
  backing=$(cat /sys/block/loop$l/loop/backing_file 2>/dev/null)
  [ ! -b "$backing" ]; check $? "loop$l's backing_file ($backing) names no block device any more"
done

# The work of one run of this part: numbered sectors through the loop devices (or, with an ext4
# mounted from each, files made and removed on each), the whole-disk writer and the reader.
work3() {  # NAME FS
  name=$1
  rm -f /tmp/stop /tmp/stop.* /tmp/$name.*
  pids=
  if [ "$2" = fs ]; then
    (i=0
     while [ ! -e /tmp/stop ]; do
       for m in la lb lc; do
         dd if=/dev/urandom of=/mnt/$m/f$i bs=1k count=3 conv=fsync 2>/dev/null || echo "$m $i" >>/tmp/$name.fs
         [ $i -lt 40 ] || rm -f /mnt/$m/f$((i - 40)) || echo "$m rm $i" >>/tmp/$name.fs
       done
       i=$((i + 1)); echo $i >/tmp/$name.fsn
     done) &
    pids="$pids $!"
  else
    for l in 3 4 5; do
      $tool numbered /tmp/stop /dev/loop$l 39 >/tmp/$name.loop$l &
      pids="$pids $!"
    done
  fi
  $tool numbered /tmp/stop /dev/sdd 39 >/tmp/$name.sdd &
  writer_pid=$!
  $tool reads /tmp/stop /dev/sde 39 >/tmp/$name.sde &
  pids="$pids $writer_pid $!"
}
needs3() {  # NAME FS COUNT
  if [ "$2" = fs ]; then
    need $1 "the files made on the ext4 over each loop device" /tmp/$1.fsn $((10 * $3))
  else
    for l in 3 4 5; do need $1 "the numbered writes through loop$l" /tmp/stop.loop$l $((100 * $3)); done
  fi
  need $1 "the numbered writes of the whole-disk writer of sdd" /tmp/stop.sdd $((100 * $3))
  need $1 "the reads of the reader of sde" /tmp/stop.sde $((100 * $3))
}
numbered_clean() {  # NAME WHAT FILE
  read n bad older ours other kept <$3
  [ "$bad$older$ours$other" = 0000 ] && [ "$kept" = kept ] && [ "$n" -gt 0 ]
  check $? "$1: every numbered sector written $2 read back as written ($n writes, $bad failed, $older older, $ours ours, $other other, the last $kept)"
}
verdict3() {  # NAME FS
  name=$1
  touch /tmp/stop
  wait $pids
  log=$(dmesg -c | grep -E 'EXT4-fs error|EXT4-fs warning|JBD2|Buffer I/O error|I/O error|Page cache invalidation')
  [ -z "$log" ]; check $? "$name: the kernel log holds no file system or I/O error${log:+: $log}"
  if [ "$2" = fs ]; then
    [ ! -s /tmp/$name.fs ]; check $? "$name: every file made on the ext4 over the loop devices was written$( [ -s /tmp/$name.fs ] && echo ": $(head -n 3 /tmp/$name.fs | tr '\n' ' ')")"
  else
    for l in 3 4 5; do numbered_clean $name "through loop$l" /tmp/$name.loop$l; done
  fi
  numbered_clean $name "to sdd, held open whole" /tmp/$name.sdd
  read reads ours </tmp/$name.sde
  echo "$name: the reader of sde read LBA 39 $reads times, $ours times one of the scanner's sectors"
  for d in sda sdb sdc sdd; do
    ours=$($tool ours /dev/$d 4096)
    [ "${ours%% *}" = 0 ]; check $? "$name: $d holds none of our sectors in its first 4096 ($ours)"
  done
}
sdf_before=$($tool hash /dev/sdf 4096)
dmesg -c >/dev/null
for fs in numbered fs; do
  if [ $fs = fs ]; then
    for l in 3 4 5; do
      m=$(echo $l | tr 345 abc)
      mkfs.ext4 -q -b 1024 -O ^resize_inode /dev/loop$l && mount -t ext4 -o errors=remount-ro /dev/loop$l /mnt/l$m ||
        check 1 "mount an ext4 of 1 KiB blocks from loop$l"
    done
  fi
  work3 names-control-$fs $fs
  needs3 names-control-$fs $fs 2
  verdict3 names-control-$fs $fs
  work3 names-scans-$fs $fs
  needs3 names-scans-$fs $fs 1
  scans 1
  needs3 names-scans-$fs $fs 2
  verdict3 names-scans-$fs $fs
  for d in sda sdb sdc sdd; do
    [ "$(scanned $d)" = 0 ]; check $? "names-scans-$fs: the scans wrote nothing to $d ($(scanned $d) writes)"
  done
  for d in sde sdf; do
    [ "$(scanned $d)" -gt 0 ]; check $? "names-scans-$fs: the scans still knock $d ($(scanned $d) writes)"
  done
  grep -q "QUILLON DISK USE RIG 3.*is left alone: in use by another program: open for writing by disk_use_rig (process $writer_pid)" /tmp/scan.out
  check $? "names-scans-$fs: the scans name sdd as open for writing by disk_use_rig, process $writer_pid"
  if [ $fs = fs ]; then
    for l in 3 4 5; do
      m=$(echo $l | tr 345 abc)
      umount /mnt/l$m || check 1 "unmount the ext4 of loop$l"
      out=$(e2fsck -fn /dev/loop$l 2>&1); code=$?
      [ $code = 0 ]; check $? "e2fsck -fn of the ext4 over loop$l is clean after the scans$( [ $code = 0 ] || echo ": $(echo "$out" | head -n 6 | tr '\n' ' ')")"
    done
  fi
done
[ "$($tool hash /dev/sdf 4096)" = "$sdf_before" ]; check $? "every sector of the free sdf is as before its scans"
n=$(ls $journal 2>/dev/null | grep -c '\.rec$')
[ "$n" = 0 ]; check $? "the journal is empty after the scans of the last part ($n records)"
losetup -d /dev/loop3 && losetup -d /dev/loop4 && losetup -d /dev/loop5 || check 1 "detach the loop devices of the last part"
sync
[ $harness = 0 ] || echo "some work of the harness did not run (see the harness faults above): the scans were not tested there"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
