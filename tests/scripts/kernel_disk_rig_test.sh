#!/usr/bin/env bash
# Checks scripts/kernel-disk-rig: the command lines it refuses before it boots anything, and two
# boots of one guest with kept images: the program's arguments arrive as given whatever they hold,
# --file puts a file in, --tool a program with its libraries, --module a module with those it
# depends on, the disks report their model and serial, the program's exit status comes back, and
# what the first boot wrote to a disk is there in the second, which KERNEL_DISK_RIG_MEMORY gives
# twice the memory.
# Usage: kernel_disk_rig_test.sh RIG
set -uo pipefail
rig=${1:?usage: $0 RIG}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kernel-disk-rig-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

long_model=$(printf 'M%.0s' {1..41})
long_serial=$(printf 'S%.0s' {1..21})
seven=()
for i in {1..7}; do seven+=(--disk 8); done
# Each refused command line: what is wrong | a text of the message | the options.
refused=(
  "a size of 0|the size is not a number|--disk 0"
  "a size that is no number|the size is not a number|--disk 12x"
  "a model of 41 characters|at most 40 characters|--disk 8:$long_model"
  "a serial of 21 characters|at most 20 characters|--disk 8:M:$long_serial"
  "a fourth field|more than SIZE_MB:MODEL:SERIAL|--disk 8:M:S:X"
  "a model beyond ASCII|printable ASCII|--disk 8:Modell-ä"
  "seven disks|at most 6 disks|${seven[*]}"
  "a --file without a destination folder|not SRC:/DEST|--file /:relative"
  "a --file source that is missing|no /no/such/source|--file /no/such/source:/x"
  "an unknown option|unknown option --frob|--frob"
  "an option without its value|--keep-images needs a value|--keep-images"
  "a --tool that is no program|--tool no-such-tool-here: no program|--tool no-such-tool-here"
  "a --module that is no module name|not a module name|--module ../ext4"
)
for r in "${refused[@]}"; do
  IFS='|' read -r what text options <<<"$r"
  read -ra words <<<"$options"
  if [[ $what == "an option without its value" ]]; then
    out=$("$rig" "${words[@]}" 2>&1)
  else
    out=$("$rig" "${words[@]}" -- true 2>&1)
  fi
  code=$?
  if ((code == 2)) && grep -qF -- "$text" <<<"$out"; then pass "refuses $what"; else fail "refuses $what: exit $code, said: $out"; fi
done
out=$(KERNEL_DISK_RIG_MEMORY=64 "$rig" --disk 8 -- true 2>&1)
code=$?
if ((code == 2)) && grep -qF "not a size in MiB from 128" <<<"$out"; then pass "refuses a guest memory below 128 MiB"; else
  fail "a guest memory of 64 MiB: exit $code, said: $out"; fi
out=$("$rig" --disk 8 2>&1)
code=$?
if ((code == 2)) && grep -qF "no program" <<<"$out"; then pass "refuses a command without a program"; else fail "no program: exit $code, said: $out"; fi
out=$("$rig" --module no_such_module_here -- "$(command -v busybox || echo /bin/busybox)" true 2>&1)
code=$?
if ((code == 3)) && grep -qF "has no module no_such_module_here" <<<"$out"; then pass "refuses a module the guest kernel lacks"; else
  fail "unknown module: exit $code, said: $out"; fi

# A guest stopped by the rig's limit before it ran the program says so (no boot gets as far as
# its disks within a second of software emulation).
out=$(KERNEL_DISK_RIG_TIMEOUT=1 "$rig" --disk 8 -- "$(command -v busybox || echo /bin/busybox)" sleep 600 2>&1)
code=$?
if ((code == 125)) && grep -qF "it never started the program" <<<"$out"; then pass "tells a guest that never started the program"; else
  fail "a guest stopped before the program: exit $code, said: $out"; fi

mkdir -p "$scratch/in"
echo "carried in" >"$scratch/in/note.txt"
cat >"$scratch/in/check.sh" <<'GUEST'
mode=$1
shift
if [ "$#" = 3 ] && [ "$1" = "it's" ] && [ "$2" = 'a $b "c"' ] && [ "$3" = 'two
lines' ]; then echo "arguments intact"; else echo "arguments: $#: $*"; fi
cat /data/in/note.txt
echo "sda $(cat /sys/block/sda/device/model) $(cat /sys/block/sda/device/serial 2>/dev/null)"
echo "sdb $(cat /sys/block/sdb/device/model)"
grep -q '^ext4 ' /proc/modules && echo "module ext4 loaded"
grep -q '^raid1 ' /proc/modules && grep -q '^md_mod ' /proc/modules && echo "module raid1 loaded with md_mod"
mkfs.ext4 -V 2>&1 | grep -q '^mke2fs' && echo "tool mkfs.ext4 runs"
[ "$(sed -n 's/^MemTotal: *\([0-9]*\) kB$/\1/p' /proc/meminfo)" -gt 786432 ] && echo "memory over 768 MiB"
if [ "$mode" = write ]; then
  echo "QUILLON-KEPT" | dd of=/dev/sdb bs=512 seek=7 conv=notrunc,fsync 2>/dev/null
  exit 3
fi
echo "read back $(dd if=/dev/sdb bs=512 skip=7 count=1 2>/dev/null | head -n 1)"
GUEST
busybox=$(command -v busybox || echo /bin/busybox)
boot() {  # MODE [MEMORY]
  KERNEL_DISK_RIG_MEMORY=${2:-512} "$rig" --disk "16:RIG CHECK ONE:CHECKSERIAL1" --disk "16:RIG CHECK TWO" --keep-images "$scratch/images" \
    --file "$scratch/in:/data/in" --tool mkfs.ext4 --module ext4 --module raid1 -- "$busybox" sh /data/in/check.sh "$1" "it's" 'a $b "c"' 'two
lines' 2>&1
}
out=$(boot write)
code=$?
expect() {  # what, text
  if grep -qF -- "$2" <<<"$out"; then pass "$1"; else fail "$1: no \"$2\" in: $out"; fi
}
if ((code == 3)); then pass "the program's exit status is the rig's"; else fail "exit status $code, want 3: $out"; fi
expect "arguments arrive as given" "arguments intact"
expect "--file carries a folder in" "carried in"
expect "the first disk reports its model" "sda RIG CHECK ONE"
expect "the second disk reports its model" "sdb RIG CHECK TWO"
expect "--module loads a module" "module ext4 loaded"
expect "--module loads what a module depends on" "module raid1 loaded with md_mod"
expect "--tool carries a program with its libraries" "tool mkfs.ext4 runs"
if grep -qF "memory over 768 MiB" <<<"$out"; then fail "the guest has 512 MiB unless told otherwise: $out"; else
  pass "the guest has 512 MiB unless told otherwise"; fi
[[ -f $scratch/images/disk-0.img && -f $scratch/images/disk-1.img ]] && pass "--keep-images keeps the images" ||
  fail "no kept images: $(ls -l "$scratch/images" 2>&1)"
out=$(boot read 1024)
code=$?
if ((code == 0)); then pass "a program that ends well gives 0"; else fail "exit status $code, want 0: $out"; fi
expect "KERNEL_DISK_RIG_MEMORY sets the guest's memory" "memory over 768 MiB"
expect "the disks keep their names in the second boot" "sda RIG CHECK ONE"
expect "a kept image holds what the last boot wrote" "read back QUILLON-KEPT"
((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all cases passed"
