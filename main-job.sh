#!/usr/bin/env bash
# The product's main job on a fresh Debian machine: installs what the build needs (as root,
# or through sudo), builds the effect, the offline host and the bundled drum loop, and
# renders the loop through the effect.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libsndfile1-dev zlib1g-dev libpng-dev libexpat1-dev libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default -j4 --target surgewinder swrender drumloop_wav
build/default/bin/swrender --compensate build/default/audio/drumloop.wav build/default/audio/drumloop-shaped.wav
