# Sourced by the tests that run a program in the kernel disk rig. disk_rig_run RIG ARG... runs the
# rig, prints its output and keeps it in $rig_output; it exits 77 (skipped) when the rig could not
# run here (no QEMU or guest kernel after the rig tried to install them), 1 when the program did
# not end with "N passed, 0 failed", and returns the rig's exit status otherwise.
disk_rig_run() {
  local rig=$1 code cache
  shift
  rig_output=$("$rig" "$@" 2>&1)
  code=$?
  printf '%s\n' "$rig_output"
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/kernel-disk-rig
  if ((code != 0)) && ! grep -qE '^[0-9]+ passed, [0-9]+ failed$' <<<"$rig_output"; then
    command -v qemu-system-x86_64 >/dev/null || { echo "SKIPPED: QEMU is not available (the rig could not install it)"; exit 77; }
    [[ -f $cache/vmlinuz ]] || { echo "SKIPPED: no guest kernel (the rig could not fetch it)"; exit 77; }
  fi
  grep -qE '^[0-9]+ passed, 0 failed$' <<<"$rig_output" || exit 1
  return "$code"
}
