#!/usr/bin/env bash
# Runs linux_drive_rig inside the kernel disk rig (a Linux guest under QEMU with blank SATA disks)
# so the drive backend meets the kernel's real AHCI, libata, SCSI disk and SG_IO code.
# Usage: linux_drive_rig.sh RIG PROGRAM
# Exit 77 (skipped) only when the rig cannot run here: no rig script, not root, or no QEMU or guest
# kernel after the rig tried to install them.
set -uo pipefail
rig=$1 program=$2
skip() { echo "SKIPPED: $*"; exit 77; }
[[ -x $rig ]] || skip "no kernel-disk-rig at $rig"
[[ $(id -u) -eq 0 ]] || skip "the disk rig needs root"
[[ -x $program ]] || { echo "no program $program"; exit 1; }

# Models and serials as the guest's disks report them: one with spaces, one of the full 40
# characters, and a full 20-character serial.
disks=("64:QUILLON RIG DISK A:QRIGSER0001"
       "32:QRIG-B-FORTY-CHARACTER-MODEL-NAME-123456:QRIGSERIAL0000000002")
args=() expect=()
for d in "${disks[@]}"; do args+=(--disk "$d"); expect+=("${d#*:}"); done

. "$(dirname "$0")/../support/disk_rig_run.sh"
disk_rig_run "$rig" "${args[@]}" -- "$program" "${expect[@]}"
