#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs one: scripts/fuzz.sh NAME [SECONDS] [JOBS].
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
name=${1:?usage: scripts/fuzz.sh NAME [SECONDS] [JOBS]}
seconds=${2:-600}
jobs=${3:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_FUZZ=ON -DVEL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$name"
top=$PWD
mkdir -p "fuzz-out/$name/corpus"
# libFuzzer writes its worker logs (fuzz-N.log) and crash files into the current directory.
cd "fuzz-out/$name"
exec "$top/build-fuzz/bin/fuzz_$name" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  corpus "$top/fuzz/corpus/$name"
