#!/usr/bin/env bash
# The demo installation: a fresh demo machine, the demo module's package (build/demo/demo-setup, built with
# velpack from examples/demo-module), and a whole installation of it.
# The run uses the scripted user interface (examples/demo/answers.txt) and prints its transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
machine=build/demo-machine

rm -rf "$machine"
# A fresh machine with the host product the demo module is for and the core it needs.
"$bin/velmachine" init "$machine"
"$bin/velmachine" add-host "$machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\AutoCAD 2000' \
  --product 'AutoCAD 2000' --language Deutsch --current
"$bin/velmachine" add-core "$machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\Velmorix' \
  --version '4 7 0'
mkdir -p "$machine/drive_c/Temp"
cp build/demo/demo-setup "$machine/drive_c/VelmorixDemoSetup.exe"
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
echo "== the machine after the run"
"$bin/velmachine" show "$machine" || true
echo "== exit code $status"
exit "$status"
