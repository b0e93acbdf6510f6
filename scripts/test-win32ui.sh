#!/usr/bin/env bash
# Runs the native user interface's tests (test_win32ui.exe of the native build) under Wine on an Xvfb
# and a 32-bit Wine prefix of their own, both made here and ended on every way out.
#   scripts/test-win32ui.sh [NATIVE_BUILD] [-- gtest options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-win32
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
[ "${1:-}" = "--" ] && shift
exe=$build/bin/test_win32ui.exe
if [ ! -f "$exe" ]; then
  echo "test-win32ui: $exe is missing (build the native build's target test_win32ui)" >&2
  exit 2
fi
for tool in wine wineserver Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "test-win32ui: $tool is not installed" >&2; exit 2; }
done
tmp=$(mktemp -d)
xvfb_pid=
bridge_pid=
cleanup() {
  set +e
  [ -n "$bridge_pid" ] && kill "$bridge_pid" 2>/dev/null && wait "$bridge_pid" 2>/dev/null
  WINEPREFIX=$tmp/prefix wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 130" INT TERM
# A display number of its own: Xvfb picks a free one and writes it to the descriptor.
exec {fd}>"$tmp/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {fd}>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "test-win32ui: Xvfb does not start" >&2; cat "$tmp/xvfb.log" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$tmp/display") WINEPREFIX=$tmp/prefix WINEARCH=win32 WINEDEBUG=-all
wineboot -i >"$tmp/wineboot.log" 2>&1
# Without a window manager the system draws the windows' frames and captions itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
# xdotool for the tests: Wine starts a host program without a handle to wait on, so the tests
# leave each request as a file of arguments (one a line) and wait for the file of its exit code.
mkdir "$tmp/xdo"
(
  cd "$tmp/xdo"
  while :; do
    for request in *.cmd; do
      [ -e "$request" ] || continue
      mapfile -t args <"$request"
      code=0
      xdotool "${args[@]}" >/dev/null 2>&1 || code=$?
      rm -f "$request"
      echo "$code" >"${request%.cmd}.part" && mv "${request%.cmd}.part" "${request%.cmd}.done"
    done
    sleep 0.01
  done
) &
bridge_pid=$!
export VEL_XDOTOOL_BRIDGE=$(winepath -w "$tmp/xdo")
status=0
wine "$exe" "$@" || status=$?
exit $status
