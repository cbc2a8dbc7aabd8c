# Sourced by the tests that run a program in the kernel disk rig. disk_rig_run RIG ARG... runs the
# rig, prints its output and keeps it in $rig_output; it exits 1 when the program did not end with
# "N passed, 0 failed" (a rig that cannot run here is a failure too: scripts/deps.sh test installs
# what it needs), and returns the rig's exit status otherwise.
disk_rig_run() {
  local rig=$1 code
  shift
  [[ -x $rig ]] || { echo "no kernel-disk-rig at $rig"; exit 1; }
  rig_output=$("$rig" "$@" 2>&1)
  code=$?
  printf '%s\n' "$rig_output"
  grep -qE '^[0-9]+ passed, 0 failed$' <<<"$rig_output" || { echo "the rig's program did not pass (exit $code)"; exit 1; }
  return "$code"
}

# disk_use_guest_run RIG TIMEOUT GUEST PROGRAM ROUNDS [OPTION]...: runs the guest's half of a disk-use
# rig test, the script GUEST beside the caller (with disk_use_guest_lib.sh), under busybox sh in
# the rig with PROGRAM as its tool, ROUNDS and a limit a minute before the rig's TIMEOUT, so that
# its checks and their report still come out; OPTIONs are the rig's (disks, images, tools).
disk_use_guest_run() {
  local rig=$1 timeout=$2 guest=$3 program=$4 rounds=$5 here
  shift 5
  here=$(dirname "$0")
  KERNEL_DISK_RIG_TIMEOUT=$timeout disk_rig_run "$rig" "$@" \
    --file "$here/disk_use_guest_lib.sh:/rig/disk_use_guest_lib.sh" --file "$here/$guest:/rig/$guest" \
    --tool "$program" -- "$(command -v busybox || echo /bin/busybox)" sh "/rig/$guest" "$rounds" \
    "/bin/$(basename "$program")" $((timeout > 120 ? timeout - 60 : timeout / 2))
}
