#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need, only those missing.
# Usage: scripts/deps.sh [test|run|screenshot]
set -euo pipefail
build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
       qt6-image-formats-plugins libgl-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
       fonts-dejavu-core fonts-liberation2 libsystemd-dev libxcb1-dev libssl-dev fonts-wqy-microhei)
test=(fdisk gdisk e2fsprogs xz-utils python3 python3-aiosmtpd desktop-file-utils xvfb xauth openssl
      qemu-system-x86 busybox-static cpio kmod xdotool locales qt6-translations-l10n openbox trayer
      x11-utils lvm2 mdadm mount util-linux dbus-x11)
run=(libxcb-cursor0 dbus-x11 qt6-translations-l10n)
# scripts/screenshot.sh: the demo under a virtual X server with a window manager and a tray.
screenshot=("${run[@]}" xvfb xauth openbox trayer xdotool x11-utils imagemagick)
want=("${build[@]}")
case "${1:-test}" in
  test) want+=("${test[@]}") ;;
  run) want+=("${run[@]}") ;;
  screenshot) want+=("${screenshot[@]}") ;;
  *) echo "usage: $0 [test|run|screenshot]" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  # lvm2 and mdadm are here only to be copied into the kernel disk rig's guest: nothing of theirs
  # may run on this machine. mdadm neither assembles arrays at boot nor starts its monitor or
  # its monthly check, and no service starts while the packages install (a policy-rc.d that
  # refuses every start, only for the install when the machine has none).
  if printf '%s\n' "${missing[@]}" | grep -qx mdadm; then
    printf '%s\n' "mdadm mdadm/autostart boolean false" "mdadm mdadm/start_daemon boolean false" \
      "mdadm mdadm/autocheck boolean false" "mdadm mdadm/autoscan boolean false" "mdadm mdadm/initrdstart string none" |
      $sudo debconf-set-selections
  fi
  policy=""
  if [[ ! -e /usr/sbin/policy-rc.d ]]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\n# scripts/deps.sh: no service starts while it installs packages\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 0755 "$policy"
  fi
  code=0
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || code=$?
  [[ -z $policy ]] || $sudo rm -f "$policy"
  ((code == 0)) || exit "$code"
fi
# The test command runs the suite a second time under a German locale (decimal comma).
if [[ ${1:-test} == test ]] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# The kernel disk rig's guest kernel, into its cache (scripts/kernel-disk-rig --fetch says where);
# a package list too old to name a kernel the archive still has is brought up to date once.
if [[ ${1:-test} == test ]]; then
  scripts_dir=$(dirname "$0")
  "$scripts_dir/kernel-disk-rig" --fetch 2>/dev/null || {
    $sudo apt-get update -qq
    "$scripts_dir/kernel-disk-rig" --fetch
  }
fi
