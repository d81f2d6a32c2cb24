#!/usr/bin/env bash
# Installs, on Debian 12, whatever the build and the tests need and is not there yet.
set -euo pipefail
packages=(build-essential cmake pkg-config qt6-base-dev qt6-multimedia-dev libcurl4-openssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pyftpdlib xdg-utils
          qt6-translations-l10n ccache gstreamer1.0-plugins-good libssl-dev
          qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin python3-openssl openssl
          rsync)  # rsync: the floor the backup benchmark measures against
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
