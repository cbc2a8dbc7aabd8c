#!/usr/bin/env bash
# Runs mailbox_journal_rig inside the kernel disk rig (a Linux guest under QEMU with SATA disks) on
# six plain disks of real layouts made here: MBR with the first partition at 2048, 63 and 300, GPT
# at 34 and 2048, ext4 on the whole disk. Scans are killed after a random step of their work and
# right after a record's drop, and two processes scan at once; the next scan must leave every
# sector as it was, and every drop must follow a cache flush. Every moment is a step of the scan,
# not a time, so a slow guest only takes longer. Afterwards the images are checked here with sgdisk
# and e2fsck. Usage: mailbox_journal_rig.sh RIG PROGRAM [KILLS [SEED [soak]]]  (soak, by hand: more
# kills after drops and more points of the first scan at which the second starts)
# The rig and the tools that lay out the disks come from scripts/deps.sh test: without them the
# test fails, it never skips.
set -uo pipefail
rig=$1 program=$2 kills=${3:-5} seed=${4:-$RANDOM} soak=${5:-}
[[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
[[ -x $program ]] || { echo "no program $program"; exit 1; }
for tool in sfdisk sgdisk mkfs.ext4 e2fsck; do
  command -v "$tool" >/dev/null || { echo "no $tool to lay out the disks"; exit 1; }
done

images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
for i in 0 1 2 3 4 5; do truncate -s 32M "$images/disk-$i.img"; done
sfdisk -q "$images/disk-0.img" <<<"label: dos
2048,,83" || exit 1
sfdisk -q "$images/disk-1.img" <<<"label: dos
63,,83" || exit 1
sfdisk -q "$images/disk-2.img" <<<"label: dos
300,,83" || exit 1
# (sgdisk -q writes nothing to a disk without a table: no -q here, and a check that the table is there.)
sgdisk -o -a 1 -n 1:34:0 "$images/disk-3.img" >/dev/null || exit 1
sgdisk -o -n 1:2048:0 "$images/disk-4.img" >/dev/null || exit 1
for i in 3:34 4:2048; do
  sgdisk -p "$images/disk-${i%:*}.img" 2>/dev/null | grep -qE "^ +1 +${i#*:} " ||
    { echo "sgdisk laid no partition at ${i#*:} on disk ${i%:*}"; exit 1; }
done
mkfs.ext4 -q -F "$images/disk-5.img" >/dev/null 2>&1 || exit 1

args=()
for i in 0 1 2 3 4 5; do args+=(--disk "32:QUILLON JOURNAL RIG $i:QJRIG000$i"); done
echo "seed $seed"
. "$(dirname "$0")/../support/disk_rig_run.sh"
disk_rig_run "$rig" "${args[@]}" --keep-images "$images" -- "$program" "$kills" "$seed" $soak
code=$?

# What the disks' own tools say of the layouts the scans went over.
failed=0
for i in 3 4; do
  if ! sgdisk -v "$images/disk-$i.img" 2>&1 | grep -q "No problems found"; then
    echo "FAIL sgdisk -v of the GPT disk $i:"; sgdisk -v "$images/disk-$i.img"; failed=1
  fi
done
if ! e2fsck -fn "$images/disk-5.img" >/dev/null 2>&1; then
  echo "FAIL e2fsck -fn of the ext4 disk:"; e2fsck -fn "$images/disk-5.img"; failed=1
fi
# The GPT check can fail: a copy of a GPT disk with one byte of its entry array changed does not
# pass it.
for i in 3 4; do
  cp --sparse=always "$images/disk-$i.img" "$images/changed.img"
  printf '\x5a' | dd of="$images/changed.img" bs=1 seek=$((2 * 512 + 56)) conv=notrunc status=none
  if sgdisk -v "$images/changed.img" 2>&1 | grep -q "No problems found"; then
    echo "FAIL sgdisk -v finds no problem on GPT disk $i with its entry array changed"; failed=1
  fi
  rm -f "$images/changed.img"
done
((failed == 0)) && echo "PASS the partition tables and the file system check clean"
exit $((failed || code))
