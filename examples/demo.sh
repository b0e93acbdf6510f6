#!/usr/bin/env bash
# The demo installation: a fresh demo machine, the demo package built with velpack, and a run of it.
# The run uses the scripted user interface (examples/demo/answers.txt) and prints its transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
machine=build/demo-machine

rm -rf "$machine"
mkdir -p "$machine/drive_c/Temp" "$machine/drive_c/WINDOWS/SYSTEM32"
"$bin/velpack" build --stub "$bin/velsetup" --out "$machine/drive_c/VelmorixDemoSetup.exe" examples/demo/package
echo "== package members"
"$bin/velpack" list "$machine/drive_c/VelmorixDemoSetup.exe"

transcript="$machine/transcript.txt"
echo "== running C:\\VelmorixDemoSetup.exe"
status=0
(cd "$machine/drive_c" &&
  VELMORIX_MACHINE="$PWD/.." TEMP='C:\Temp' VELMORIX_UI="script:$OLDPWD/examples/demo/answers.txt" \
  VELMORIX_TRANSCRIPT="$OLDPWD/$transcript" ./VelmorixDemoSetup.exe "$@") || status=$?
echo "== transcript ($transcript)"
cat "$transcript"
echo "== exit code $status"
exit "$status"
