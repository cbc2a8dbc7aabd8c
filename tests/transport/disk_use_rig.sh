#!/usr/bin/env bash
# Scans, inside the kernel disk rig, disks that the guest's kernel uses: ext4 mounted on a whole
# disk of 32 GiB, an LVM physical volume on a whole disk, md RAID 1 with an internal bitmap on two
# whole disks of 8 TB, a disk with a mounted partition, and a plain disk; then the same disks used
# through loop devices (over whole disks and a partition) and by partitions that only the kernel
# keeps (a table rewritten without a re-read, a BLKPG partition, a type-0 MBR entry, a logical
# partition outside its extended entry), each mounted (disk_use_guest.sh tells the work and the
# checks, each against a control run without scans). Afterwards the images are
# checked here: e2fsck -fn of both file systems, sgdisk -v of the GPT, none of our sectors left.
# The images are sparse: a few MiB on the host. Last, loop devices over nodes whose names no
# longer lead to the disk (deleted, of an ended mount namespace, a bind lazily unmounted), each
# with a writer through it and with an ext4 mounted from it, a program holding a whole disk open
# for writing and one holding a disk open for reading. Each phase waits for its own amount of
# work, up to the test's limit (KERNEL_DISK_RIG_TIMEOUT less the guest's share of the end).
# Usage: disk_use_rig.sh RIG PROGRAM [ROUNDS]   (ROUNDS of full scans and forced rescans, 2 by
#        default; a soak by hand: 20)
# What the rig and the layouts need comes from scripts/deps.sh test (e2fsprogs, fdisk, gdisk,
# lvm2, mdadm, mount, util-linux): without it the test fails, it never skips.
set -uo pipefail
rig=$1 program=$2 rounds=${3:-2}
[[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
[[ -x $program ]] || { echo "no program $program"; exit 1; }
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
for tool in sfdisk sgdisk mkfs.ext4 e2fsck lvm mdadm losetup addpart delpart unshare; do
  command -v "$tool" >/dev/null || { echo "no $tool for the disks"; exit 1; }
done

images=$(mktemp -d "${TMPDIR:-/tmp}/disk-use-rig.XXXXXX")
trap 'rm -rf "$images"' EXIT
sizes=(32768 4096 7629394 7629394 64 64)
for i in 0 1 2 3 4 5; do truncate -s "${sizes[i]}M" "$images/disk-$i.img"; done
mkfs.ext4 -q -F "$images/disk-0.img" || exit 1
sfdisk -q "$images/disk-4.img" <<<"label: dos
2048,,83" || exit 1
truncate -s 63M "$images/part.img"
mkfs.ext4 -q -F "$images/part.img" || exit 1
dd if="$images/part.img" of="$images/disk-4.img" bs=1M seek=1 conv=notrunc,sparse status=none || exit 1
rm -f "$images/part.img"
sgdisk -o -n 1:2048:0 "$images/disk-5.img" >/dev/null || exit 1
sgdisk -p "$images/disk-5.img" | grep -q '^ *1 *2048 ' || { echo "sgdisk made no partition on disk 5"; exit 1; }

args=()
for i in 0 1 2 3 4 5; do args+=(--disk "${sizes[i]}:QUILLON DISK USE RIG $i:QDURIG000$i"); done
. "$(dirname "$0")/../support/disk_rig_run.sh"
timeout=${KERNEL_DISK_RIG_TIMEOUT:-$((600 + rounds * 60))}
# The guest's work must be done a minute before the rig gives up on it, so that its checks and
# their report still come out.
disk_use_guest_run "$rig" "$timeout" disk_use_guest.sh "$program" "$rounds" "${args[@]}" \
  --keep-images "$images" --tool lvm --tool mdadm --tool losetup --tool sfdisk --tool addpart --tool delpart \
  --tool mkfs.ext4 --tool e2fsck --tool unshare --module ext4 --module dm-mod --module raid1 --module loop
code=$?

failed=0
host_check() {  # STATUS WHAT
  if (($1 == 0)); then echo "PASS $2"; else echo "FAIL $2"; failed=1; return 1; fi
}
out=$(e2fsck -fn "$images/disk-0.img" 2>&1)
host_check $? "e2fsck -fn of the whole-disk ext4 is clean" || printf '%s\n' "$out" | head -n 20
dd if="$images/disk-4.img" of="$images/part.img" bs=1M skip=1 status=none conv=sparse
out=$(e2fsck -fn "$images/part.img" 2>&1)
host_check $? "e2fsck -fn of the partition's ext4 is clean" || printf '%s\n' "$out" | head -n 20
rm -f "$images/part.img"
sgdisk -v "$images/disk-5.img" 2>&1 | grep -q "No problems found"
host_check $? "sgdisk -v of the plain GPT disk finds no problem"
for i in 0 1 2 3 4 5; do
  ours=$("$program" ours "$images/disk-$i.img" 4096)
  [[ ${ours%% *} == 0 ]]
  host_check $? "image $i holds none of our sectors in its first 4096 ($ours)"
done
exit $((failed || code))
