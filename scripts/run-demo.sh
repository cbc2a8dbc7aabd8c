#!/usr/bin/env bash
# Builds the manager and starts it against the controller emulator with the demo scenario: a plain
# system disk; controller 1 with five disks, a RAID 5 volume over four of them and the fifth as its
# spare; controller 2 with a RAID 1 volume and a free disk. The emulator keeps its state in a folder
# that survives restarts (QUILLON_SIM_STATE, default ~/.local/state/quillon-demo); an empty folder
# starts from the demo scenario. "--reset" empties it first. Further arguments go to the manager
# ("min" starts it hidden in the tray).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# The manager, Setup and krcsim, every option named (scripts/build-demo.sh).
scripts/build-demo.sh
state=${QUILLON_SIM_STATE:-$HOME/.local/state/quillon-demo}
if [[ ${1:-} == --reset ]]; then
  shift
  rm -rf -- "$state"
fi
mkdir -p "$state"
export QUILLON_SIM_STATE=$state
echo "Emulator state: $state"
if [[ -x build/tools/krcsim/krcsim ]]; then
  echo "Change it while the manager runs, e.g.: build/tools/krcsim/krcsim --state \"$state\" pull 0 3"
fi
exec build/app/Quillon "$@"
