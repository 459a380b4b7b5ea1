#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run both programs.
# Idempotent: packages already present are left alone; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6opengl6-dev libgl1-mesa-dri mesa-utils
  libsdl2-dev
  librtmidi-dev
  libxml2-dev
  liblo-dev liblo-tools
  libx11-dev libxi-dev libxtst-dev xvfb x11-utils openbox xdotool
  jackd2
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  imagemagick
  desktop-file-utils appstream groff-base dpkg-dev shared-mime-info lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
