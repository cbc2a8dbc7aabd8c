#!/usr/bin/env bash
# Scans, inside the kernel disk rig, disks that other programs write by paths that show no
# descriptor of the disk open for writing, one kind on each disk, beside a free disk: through the
# disk's SCSI generic node, by SG_IO on a descriptor open only for reading (CAP_SYS_RAWIO), through
# an io_uring whose registered file is the disk, through a shared writable mapping, and by a
# thread whose main thread exited (disk_use_writers_guest.sh tells the work and the checks, each
# against a control run without scans). Afterwards every image is checked here for our sectors.
# With GUEST disk_use_paths_guest.sh, the writers reach the disks through paths that open none of
# their nodes in /dev, after the first scan (that script tells which).
# Usage: disk_use_writers_rig.sh RIG PROGRAM [ROUNDS [GUEST]]   (PROGRAM: disk_use_rig; ROUNDS of
#        full scans and forced rescans, 2 by default; GUEST the guest's half, beside this script)
set -uo pipefail
rig=$1 program=$2 rounds=${3:-2} guest=${4:-disk_use_writers_guest.sh}
[[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
[[ -x $program ]] || { echo "no program $program"; exit 1; }
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
command -v sfdisk >/dev/null || { echo "no sfdisk for the disks"; exit 1; }

images=$(mktemp -d "${TMPDIR:-/tmp}/disk-use-writers-rig.XXXXXX")
trap 'rm -rf "$images"' EXIT
args=()
for i in 0 1 2 3 4 5; do
  truncate -s 64M "$images/disk-$i.img"
  # An MBR with one partition at 2048: the mailbox sector is LBA 39, in the gap before it.
  sfdisk -q "$images/disk-$i.img" <<<"label: dos
2048,,83" || exit 1
  args+=(--disk "64:QUILLON WRITERS RIG $i:QWRRIG000$i")
done
. "$(dirname "$0")/../support/disk_rig_run.sh"
timeout=${KERNEL_DISK_RIG_TIMEOUT:-$((420 + rounds * 60))}
disk_use_guest_run "$rig" "$timeout" "$guest" "$program" "$rounds" "${args[@]}" --keep-images "$images"
code=$?

failed=0
for i in 0 1 2 3 4 5; do
  ours=$("$program" ours "$images/disk-$i.img" 4096)
  if [[ ${ours%% *} == 0 ]]; then echo "PASS image $i holds none of our sectors in its first 4096"; else
    echo "FAIL image $i holds our sectors in its first 4096 ($ours)"; failed=1; fi
done
exit $((failed || code))
