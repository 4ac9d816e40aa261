#!/usr/bin/env bash
# The main job's own steps, with the installer, cmake and the host stood in for: the build
# runs CMAKE_BUILD_PARALLEL_LEVEL jobs (4 when it is unset or empty), and the host is given
# the files by paths from where the job was started, so the line it prints leads there.
# Usage: MainJobTest.sh MAIN_JOB SCRATCH
set -euo pipefail
job=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/repo/tools" "$scratch/repo/build/default/bin" "$scratch/repo/build/default/audio" \
  "$scratch/bin" "$scratch/elsewhere/deeper"
cp "$job" "$scratch/repo/main-job.sh"
echo ': installed' >"$scratch/repo/tools/apt-install.sh"
cat >"$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
STUB
cat >"$scratch/repo/build/default/bin/swrender" <<'STUB'
#!/usr/bin/env bash
# As the host does: read the input, write the output, say where.
cat "${@: -2:1}" >"${@: -1}"
echo "wrote ${@: -1}"
STUB
chmod +x "$scratch/bin/cmake" "$scratch/repo/build/default/bin/swrender"
echo loop >"$scratch/repo/build/default/audio/drumloop.wav"
export CALLS="$scratch/calls"

failures=0
check() {  # what, expected, got
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}
run() {  # folder, level ('-' for unset); prints the job's last line
  rm -f "$CALLS" "$scratch/repo/build/default/audio/drumloop-shaped.wav"
  (
    cd "$1"
    if [ "$2" = - ]; then unset CMAKE_BUILD_PARALLEL_LEVEL; else export CMAKE_BUILD_PARALLEL_LEVEL=$2; fi
    PATH="$scratch/bin:$PATH" bash "$scratch/repo/main-job.sh" | tail -n 1
  )
}
built() { grep -o -- '--build .*' "$CALLS"; }

last=$(run "$scratch/elsewhere/deeper" -)
check "default jobs" "--build --preset default -j 4 --target surgewinder swrender drumloop_wav" "$(built)"
check "output from a folder beside the tree" "wrote ../../repo/build/default/audio/drumloop-shaped.wav" "$last"
check "output written" "loop" "$(cat "$scratch/repo/build/default/audio/drumloop-shaped.wav")"
check "the line leads to the file" loop "$(cd "$scratch/elsewhere/deeper" && cat "${last#wrote }")"

last=$(run "$scratch/repo" 3)
check "jobs from CMAKE_BUILD_PARALLEL_LEVEL" "--build --preset default -j 3 --target surgewinder swrender drumloop_wav" "$(built)"
check "output from the tree" "wrote build/default/audio/drumloop-shaped.wav" "$last"

last=$(run "$scratch/repo/build" "")
check "empty level" "--build --preset default -j 4 --target surgewinder swrender drumloop_wav" "$(built)"
check "output from inside the tree" "wrote default/audio/drumloop-shaped.wav" "$last"

rm -rf "$scratch"
echo "main job: $failures checks failed"
[ "$failures" -eq 0 ]
