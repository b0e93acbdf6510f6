#!/usr/bin/env bash
# Screenshots of the GUI under Xvfb: the demo package installed on a fresh demo machine, driven
# with real X input (xdotool), and every dialog template and message box of the program's
# resources (velguishow). The GUI saves a picture of every window it shows (VELMORIX_GUI_SHOTS);
# this script turns them into PNGs in OUTDIR (default build/screenshots):
#   package-NNN-ID.png    the windows the package reached, in order (ID: template id, "box": a message box)
#   screen-NN.png         the whole screen at each step of the package run (the pages over the background)
#   templates-NNN-ID.png  every template with sample texts, the progress dialog, its question, the boxes
# Usage: scripts/screenshots.sh [OUTDIR]. Set PACKAGE=FILE to run another package than the demo's.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
if [ -z "${VEL_SHOTS_UNDER_XVFB:-}" ]; then
  export VEL_SHOTS_UNDER_XVFB=1
  exec tests/gui/under-xvfb.sh "$0" "$out"
fi
bin=build/bin
for tool in velsetup velguishow velmachine velpack; do
  if [ ! -x "$bin/$tool" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build -j "$(nproc)"
    break
  fi
done
package=${PACKAGE:-build/demo/demo-setup}
raw=$(mktemp -d)
machine=$raw/machine
trap 'rm -rf "$raw"' EXIT
mkdir -p "$out" "$raw/package" "$raw/templates"
rm -f "$out"/package-*.png "$out"/templates-*.png "$out"/screen-*.png

# The demo machine: the host product the demo module is for and the core it needs.
"$bin/velmachine" init "$machine" --language de >/dev/null
"$bin/velmachine" add-host "$machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\AutoCAD 2000' \
  --product 'AutoCAD 2000' --language Deutsch --current >/dev/null
"$bin/velmachine" add-core "$machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\Velmorix' \
  --version '4 7 0' >/dev/null
mkdir -p "$machine/drive_c/Temp"
cp "$package" "$machine/drive_c/Setup.exe"

echo "== running the package with the GUI"
status=0
(cd "$machine/drive_c" && VELMORIX_GUI_SHOTS="$raw/package" VELMORIX_MACHINE="$machine" TEMP='C:\Temp' \
  VELMORIX_UI=gui ./Setup.exe) &
pid=$!
# The user: on each window that has the keyboard, what it needs (the user page its two names),
# else Enter, the default answer; at most 60 steps.
for step in $(seq -w 60); do
  sleep 0.8
  kill -0 "$pid" 2>/dev/null || break
  import -window root "$out/screen-$step.png" 2>/dev/null || true
  name=$(xdotool getwindowfocus getwindowname 2>/dev/null || true)
  case "$name" in
    "Informationen über den Benutzer")
      xdotool type --delay 5 "Velmorix Demo GmbH"; xdotool key Tab
      xdotool type --delay 5 "Erika Muster"; xdotool key Return ;;
    *) xdotool key Return ;;
  esac
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the package did not end within 60 steps; stopped"
  kill "$pid" 2>/dev/null || true
fi
wait "$pid" || status=$?
echo "package exit code $status"

echo "== every template and message box"
VELMORIX_GUI_SHOTS="$raw/templates" "$bin/velguishow"

for kind in package templates; do
  for f in "$raw/$kind"/*.ppm; do
    [ -e "$f" ] || continue
    convert "$f" "$out/$kind-$(basename "${f%.ppm}").png"
  done
done
ls "$out"
