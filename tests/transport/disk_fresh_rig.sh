#!/usr/bin/env bash
# Scans, inside the kernel disk rig with COUNT idle processes in the guest (2000 by default),
# three free disks: a control that is still knocked, one that a writer of numbered sectors opens
# half a second into the first scan (left alone: the question before the disk's first write is
# answered by what the kernel shows then, not by the scan's first look), and one that a program
# opens, writes and closes each time (after the first write-back that finds its data, the disk
# gets no more writes). disk_fresh_guest.sh tells the checks; afterwards the images are checked
# here for sectors of ours left behind.
# Usage: disk_fresh_rig.sh RIG PROGRAM WRITER [ROUNDS [COUNT]]   (WRITER: disk_use_rig)
set -uo pipefail
rig=$1 program=$2 writer=$3 rounds=${4:-2} count=${5:-2000}
[[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
[[ -x $program && -x $writer ]] || { echo "no program $program or $writer"; exit 1; }
images=$(mktemp -d "${TMPDIR:-/tmp}/disk-fresh-rig.XXXXXX")
trap 'rm -rf "$images"' EXIT
args=()
for i in 0 1 2; do
  truncate -s 64M "$images/disk-$i.img"
  args+=(--disk "64:QUILLON FRESH RIG $i:QFRRIG000$i")
done
. "$(dirname "$0")/../support/disk_rig_run.sh"
timeout=${KERNEL_DISK_RIG_TIMEOUT:-$((600 + rounds * 60))}
# The idle processes take about 200 MiB of the guest's kernel, and a sanitizer build of the
# scanner about 100 MiB more: the guest gets twice the rig's usual memory.
KERNEL_DISK_RIG_MEMORY=1024 KERNEL_DISK_RIG_TIMEOUT=$timeout disk_rig_run "$rig" "${args[@]}" --keep-images "$images" \
  --file "$(dirname "$0")/disk_use_guest_lib.sh:/rig/disk_use_guest_lib.sh" \
  --file "$(dirname "$0")/disk_fresh_guest.sh:/rig/disk_fresh_guest.sh" --tool "$program" --tool "$writer" \
  -- "$(command -v busybox || echo /bin/busybox)" sh /rig/disk_fresh_guest.sh "$rounds" "/bin/$(basename "$program")" \
  "/bin/$(basename "$writer")" "$count" $((timeout > 120 ? timeout - 60 : timeout / 2))
code=$?
failed=0
for i in 0 1 2; do
  ours=$("$writer" ours "$images/disk-$i.img" 4096)
  if [[ ${ours%% *} == 0 ]]; then echo "PASS image $i holds none of our sectors"; else echo "FAIL image $i holds our sectors ($ours)"; failed=1; fi
done
exit $((failed || code))
