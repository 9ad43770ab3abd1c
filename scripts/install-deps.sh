#!/bin/bash
# Installs the Debian 12 packages VIDORAMA builds, runs and tests with (skips what is there).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libassimp-dev libseccomp-dev
          libopenexr-dev
          libgtest-dev libgmock-dev
          libbenchmark-dev libimage-exiftool-perl fonts-dejavu-core fonts-liberation2 xvfb xauth imagemagick
          clang libclang-rt-14-dev clang-format clang-tidy parallel python3-opencv)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
