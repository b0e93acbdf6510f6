#!/usr/bin/env bash
# The native stage of ./test: the Win32 build (build-win32, cross-built with mingw-w64) and its
# tests under Wine, each on a 32-bit prefix of its own: ctest in build-win32 (Wine the emulator),
# then the scenario suite against the native programs (scripts/native-scenarios.sh), which needs
# the Linux build's test_scenarios and tools (built here when missing).
#   scripts/test-native.sh [-j N] [-- ctest options]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
  -j) jobs=$2; shift 2 ;;
  -j*) jobs=${1#-j}; shift ;;
  --) shift; ctest_args=("$@"); break ;;
  *) echo "test-native.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug)
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The Linux build packs the native demo (its velpack) and runs the scenarios (test_scenarios).
cmake -S . -B build "${flags[@]}" >/dev/null
cmake --build build -j "$jobs" --target test_scenarios velpack velreg velmachine lang_demo_ger lang_demo_eng
cmake -S . -B build-win32 "${flags[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DVEL_HOST_BIN="$PWD/build/bin" >/dev/null
cmake --build build-win32 -j "$jobs"

# A prefix of its own for the unit tests, ended and removed afterwards.
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
ctest --test-dir build-win32 -j "$jobs" --output-on-failure ${ctest_args[@]+"${ctest_args[@]}"}

# The scenario suite under Wine (each run on a prefix of its own, made from
# build-win32/wine-template), with the first six points of the kill test (both phases, counted
# and uncounted shared file, both ways of rollback), one of the registry-phase kill test, and one
# fault-injection case for each fault made otherwise natively (a file in use in the system
# directory, a locked key before the user page, a locked key of the host): a run under Wine costs
# seconds, so the stage keeps to what differs between the platforms; scripts/native-scenarios.sh
# runs them all (every kill point, every fault-injection line, the damaged-package trials).
kill_points=$(printf 'Seeded/KillTest.*/Point%d:' 0 1 2 3 4 5)
faults=$(printf 'DemoScripts/FaultInjectionTest.*/%s:' Copy_line11 RegTree_line3 Reg_line15)
scripts/native-scenarios.sh build build-win32 "$jobs" "Scenarios/*:${kill_points}${faults}Seeded/RegistryKillTest.*/0"

# The native user interface's tests: the dialog-manager table with real X input, the pixel test of
# every template and 10,000 worker updates, on an Xvfb and a prefix of their own.
scripts/test-win32ui.sh build-win32
