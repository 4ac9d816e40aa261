#!/usr/bin/env bash
# Installs what the build needs, then builds and runs every test: the ThreadSanitizer build
# of the concurrent tests, the AddressSanitizer + UndefinedBehaviorSanitizer build of every
# test and the fuzz targets with a short run of each, and the plain optimised build (the
# product, the tools, the benchmarks and the tests a sanitizer would defeat).
set -euo pipefail
cd "$(dirname "$0")"

# flac and sox: the reference FLAC tools and soxi, which read back the offline host's files.
bash tools/apt-install.sh cmake ninja-build g++ clang libclang-rt-14-dev lld libgtest-dev libbenchmark-dev zlib1g-dev libfftw3-dev libpng-dev libexpat1-dev pkg-config libsndfile1-dev \
  libfreetype-dev libcairo2-dev fonts-dejavu-core fonts-dejavu-extra flac sox
# Recorded drums (sampled acoustic and electronic kits) on which the factory presets and the
# processing modes are tested; without the drum machine the data packages recommend.
bash tools/apt-install.sh --no-install-recommends hydrogen-data hydrogen-drumkits
# General MIDI sound fonts and the synthesizer that renders instrument lines from them.
bash tools/apt-install.sh --no-install-recommends fluid-soundfont-gm timgm6mb-soundfont libfluidsynth-dev

# Compiles, fuzz runs and test programs use as many cores as CMAKE_BUILD_PARALLEL_LEVEL gives
# (as cmake's own builds read it), else every core: on a shared machine it keeps the job to
# its share.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, 1 or more (it is '$jobs')" >&2
  exit 2
fi
# ctest runs half as many test programs at once as there are jobs (at least two, or the one
# job): a program with threaded cases keeps two or three threads busy, and its threads spin
# while they wait for each other, so more busy threads than cores only burn CPU time. On 8
# cores, 8 programs at once took 20-45 % more CPU time than 4, in about the same wall time.
test_jobs=$((jobs / 2))
if [ "$test_jobs" -lt 2 ]; then test_jobs=$((jobs < 2 ? jobs : 2)); fi

# clang and lld allocate through glibc's malloc; backed by transparent huge pages (where
# the kernel offers them on request) they spend about a quarter less CPU time in the
# sanitizer builds. The plain build's gcc gains nothing from it and goes without.
clang_malloc=(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1)

# ThreadSanitizer: only the test cases that run several threads at once (their suite or
# case name says Thread or Concurren); the tsan preset builds only the executables that hold them.
# Both sanitizer presets precompile the common standard headers once for every library and
# program (ZUN_PRECOMPILE), which roughly halves the compile time of each of their sources.
# All three builds here compile each target's sources a few at a time as one unit (ZUN_UNITY),
# which cuts their compile time again; the default preset keeps one object per source. In both
# sanitizer builds the test programs (and the fuzz executable) link one shared build of the
# framework instead of each its own copy (ZUN_SHARED_FRAMEWORK); the effect still links its own.
cmake --preset tsan >/dev/null
"${clang_malloc[@]}" cmake --build --preset tsan -j "$jobs" --target zun_all_tests
ctest --preset tsan -j "$test_jobs"

# The sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer) holds every test,
# the fuzz targets and the benchmarks, so the framework is compiled once for all of them. The
# benchmarks are only compiled here (not linked), to keep them compiling; timings come from
# the default preset. Uninstrumented and unoptimised beside this build's precompiled headers
# they cost about 30 CPU-seconds here, against about 170 in the default build (-O2, linked,
# with the test fixtures they use).
cmake --preset asan >/dev/null
"${clang_malloc[@]}" cmake --build --preset asan -j "$jobs"

# Fuzz targets: a short bounded run of each, starting from its seed corpus in
# fuzz/corpus/<name> when there is one (new inputs go to a scratch folder, not the repository).
# The targets share one executable, linked once; each is started through the link named for it.
# The targets run side by side, as many at once as the build's jobs. A run ends after 20000
# inputs or 2 seconds, whichever comes first: the quicker targets finish their inputs within it, and the time
# bound keeps the slower ones (those that build an editor tree or a preset store around each
# input) from holding the whole job; they reach nearly all the coverage of a longer run in
# the first seconds, after their seeds (2 seconds reach 98-99 % of the edges 3 seconds do).
fuzz_one() {
  local f=$1 name log scratch
  name=$(basename "$f")
  log="build/asan/fuzz/$name.log"
  scratch="build/asan/fuzz/corpus/$name"
  rm -rf "$scratch"; mkdir -p "$scratch"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  if "$f" -runs=20000 -max_total_time=2 -max_len=4096 -seed=1 "$scratch" "${seeds[@]}" >"$log" 2>&1; then
    echo "fuzz $name: $(tail -n 1 "$log")"
  else
    echo "fuzz $name FAILED:"; tail -n 40 "$log"; return 1
  fi
}
export -f fuzz_one
find build/asan/fuzz -maxdepth 1 -name '*Fuzz' -xtype f -executable -print0 | sort -z |
  xargs -0 -r -n 1 -P "$jobs" bash -c 'fuzz_one "$1"' _

ctest --preset asan -j "$test_jobs"

# The plain build last: optimised, but at -O1 (the default preset, which is what ships, builds
# at -O2), without sanitizers; its tests are the cases that count what a
# sanitizer changes (allocations on the render thread), the full form of the cases the
# sanitizer builds shorten (ZUN_SANITIZED_TESTS) and the long renders a test folder's
# PlainBuildCases.txt leaves to it; the sanitizer build ran the rest. It
# builds only what runs here: those tests, the effect, the offline host and the bundled loop.
cmake --preset plain >/dev/null
cmake --build --preset plain -j "$jobs" --target zun_all_tests swrender drumloop_wav
ctest --preset plain -j "$test_jobs"

# The main job end to end: the bundled loop through the built effect by the offline host.
build/plain/bin/swrender --quiet --compensate --sample-format float build/plain/audio/drumloop.wav build/plain/audio/drumloop-shaped.wav
echo "rendered build/plain/audio/drumloop-shaped.wav"
