#!/usr/bin/env bash
# The product's main job on a fresh Debian machine: installs what the build needs (as root,
# or through sudo), builds the effect, the offline host and the bundled drum loop, and
# renders the loop through the effect.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/apt-install.sh cmake ninja-build g++ pkg-config libsndfile1-dev zlib1g-dev libpng-dev libexpat1-dev libgtest-dev \
  libfreetype-dev libcairo2-dev fonts-dejavu-core fonts-dejavu-extra

cmake --preset default
cmake --build --preset default -j4 --target surgewinder swrender drumloop_wav
# Float output: the loop peaks at -0.02 dBFS, the shaped attacks lift it to +6.6 dBFS, and
# float samples keep them where an integer format would clip them.
build/default/bin/swrender --compensate --sample-format float build/default/audio/drumloop.wav build/default/audio/drumloop-shaped.wav
