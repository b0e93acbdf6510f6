#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs every one (extra arguments go to each benchmark;
# JOBS=N limits the parallel build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "${JOBS:-$(nproc)}"
for b in build-bench/bin/bench_*; do
  echo "== $b"
  if [ "$(basename "$b")" = bench_guiupdates ] && [ -z "${DISPLAY:-}" ]; then
    tests/gui/under-xvfb.sh "$b" "$@"  # the GUI needs an X server
  else
    "$b" "$@"
  fi
done
