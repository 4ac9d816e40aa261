#!/usr/bin/env bash
# The product's main job on a fresh Debian machine: installs what the build needs (as root,
# or through sudo), builds the effect, the offline host and the bundled drum loop, and
# renders the loop through the effect. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at
# once (4 when it is not set); the last line names the shaped loop from where the job was
# started.
set -euo pipefail
started=$(pwd -P)
cd "$(dirname "$0")"

bash tools/apt-install.sh cmake ninja-build g++ pkg-config libsndfile1-dev zlib1g-dev libpng-dev libexpat1-dev libgtest-dev \
  libfreetype-dev libcairo2-dev fonts-dejavu-core fonts-dejavu-extra

cmake --preset default
cmake --build --preset default -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target surgewinder swrender drumloop_wav
# Float output: the loop peaks at -0.02 dBFS, the shaped attacks lift it to +6.6 dBFS, and
# float samples keep them where an integer format would clip them. Run from where the job
# was started, so the host names the file from there.
repo=$(pwd -P)
cd "$started"
"$repo/build/default/bin/swrender" --compensate --sample-format float \
  "$(realpath --relative-to=. "$repo/build/default/audio/drumloop.wav")" \
  "$(realpath -m --relative-to=. "$repo/build/default/audio/drumloop-shaped.wav")"
