#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the programs need.
# Does nothing when they are all present, so repeated runs are quick. With the argument
# "fuzz" it adds what scripts/fuzz.sh builds with.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimpleini-dev libicu-dev libcli11-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth libxcb1-dev attr rsync clang-format git
  dpkg-dev lintian librsvg2-bin desktop-file-utils appstream man-db
  samba smbclient
  openssh-server openssh-client sshfs fuse3
  libglib2.0-bin gvfs dbus-daemon dbus-bin
)
# scripts/fuzz.sh needs clang with its libFuzzer and sanitizer run-times; the corpus replay
# of the ordinary test run does not.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

# The tests start Samba servers of their own on 127.0.0.1. The package also starts the
# system's own server on every address; a machine that gets it only for the tests keeps none
# running.
if [[ " ${missing[*]} " == *" samba "* ]] && [ -d /run/systemd/system ]; then
  $sudo systemctl disable --now smbd nmbd samba-ad-dc >/dev/null 2>&1 || true
fi

# The same for the SSH server the tests of a network mount start on 127.0.0.1: the package
# starts the system's own on every address, and a machine that gets it only for the tests
# keeps none running.
if [[ " ${missing[*]} " == *" openssh-server "* ]]; then
  if [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true
  elif [ -x /etc/init.d/ssh ]; then
    $sudo /etc/init.d/ssh stop >/dev/null 2>&1 || true
    $sudo update-rc.d ssh disable >/dev/null 2>&1 || true
  fi
fi
