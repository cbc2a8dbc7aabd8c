#!/usr/bin/env bash
# Runs linux_drive_rig inside the kernel disk rig (a Linux guest under QEMU with blank SATA disks)
# so the drive backend meets the kernel's real AHCI, libata, SCSI disk and SG_IO code.
# Usage: linux_drive_rig.sh RIG PROGRAM
# The rig is part of the repository and needs no host root; what it needs (QEMU, busybox, the
# guest kernel) comes from scripts/deps.sh test, so a rig that cannot run is a failure, never a skip.
set -uo pipefail
rig=$1 program=$2
[[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
[[ -x $program ]] || { echo "no program $program"; exit 1; }

# Models and serials as the guest's disks report them: one with spaces, one of the full 40
# characters, and a full 20-character serial.
disks=("64:QUILLON RIG DISK A:QRIGSER0001"
       "32:QRIG-B-FORTY-CHARACTER-MODEL-NAME-123456:QRIGSERIAL0000000002")
args=() expect=()
for d in "${disks[@]}"; do args+=(--disk "$d"); expect+=("${d#*:}"); done

. "$(dirname "$0")/../support/disk_rig_run.sh"
disk_rig_run "$rig" "${args[@]}" -- "$program" "${expect[@]}"
