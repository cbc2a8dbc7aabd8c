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
