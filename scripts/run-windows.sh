#!/usr/bin/env bash
# ./run --windows: the native demo setup under Wine on the kept 32-bit demo prefix
# build-win32/demo-prefix, a German system with the demo machine's two host products and cores.
#   scripts/run-windows.sh FRESH REMOVE   (0 or 1 each, as ./run passes them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fresh=$1
remove=$2
bin=$root/build/bin
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DVEL_HOST_BIN="$bin" >/dev/null
cmake --build build-win32 -j "$(nproc)"

export WINEPREFIX=$root/build-win32/demo-prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ "$fresh" = 1 ] || [ ! -e "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  echo "== a new demo prefix in build-win32/demo-prefix (wineboot)"
  wineboot -i >/dev/null 2>&1
  # The host products and cores as velmachine makes them on a simulated machine, carried over:
  # their files below C:\Program Files, their keys through the registry editor.
  seed=$(mktemp -d)
  "$bin/velmachine" init "$seed/machine" --language de >/dev/null
  "$bin/velmachine" add-host "$seed/machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\AutoCAD 2000' \
    --product 'AutoCAD 2000' --language Deutsch --current >/dev/null
  "$bin/velmachine" add-host "$seed/machine" --release R15.0 --id ACAD-2 --location 'C:\Program Files\AutoCAD 2000i' \
    --product 'AutoCAD 2000i' --language English >/dev/null
  "$bin/velmachine" add-core "$seed/machine" --release R15.0 --id ACAD-1 --location 'C:\Program Files\Velmorix' \
    --version '4 7 0' >/dev/null
  "$bin/velmachine" add-core "$seed/machine" --release R15.0 --id ACAD-2 --location 'C:\Program Files\Velmorix 2000i' \
    --version '4 8 1' >/dev/null
  cp -r "$seed/machine/drive_c/Program Files/." "$WINEPREFIX/drive_c/Program Files/"
  for key in 'HKLM\Software\Autodesk' 'HKLM\Software\Velmorix' 'HKLM\Software\Classes\AutoCAD.Application' \
             'HKLM\Software\Classes\AutoCAD.Application.15' 'HKLM\Software\Classes\CLSID'; do
    "$bin/velreg" --machine "$seed/machine" export "$key" "$seed/key.reg"
    wine regedit /S "Z:$seed/key.reg"
  done
  rm -rf "$seed"
fi

installed=$(wine reg query 'HKLM\Software\Velmorix\R15.0\ACAD-1\DEFAULT_SET\DEMOMOD' /v uninstall 2>/dev/null |
            sed -n 's/^ *uninstall *REG_SZ *//p' | tr -d '\r' || true)
if [ -z "${VELMORIX_UI:-}" ] && [ -n "${DISPLAY:-}" ]; then
  : # the native build's own windows on the display (the win32 interface, the chooser's default)
elif [ -z "${VELMORIX_UI:-}" ]; then
  # No display for Wine's windows: the demo's answer files, unattended.
  if [ "$remove" = 1 ]; then answers=remove.txt; elif [ -n "$installed" ]; then answers=upgrade.txt; else answers=first-install.txt; fi
  export VELMORIX_UI="script:Z:$root/examples/answers/$answers"
elif [[ "$VELMORIX_UI" == script:* ]]; then
  answers=${VELMORIX_UI#script:}
  [[ "$answers" == /* ]] || answers=$root/$answers
  export VELMORIX_UI="script:Z:$answers"
fi
transcript=$root/build-win32/demo-transcript.txt
export VELMORIX_TRANSCRIPT="Z:$transcript"
rm -f "$transcript"
ui=${VELMORIX_UI:-the native windows on $DISPLAY}

status=0
if [ "$remove" = 1 ]; then
  if [ -z "$installed" ]; then
    echo "run: the demo module is not installed on build-win32/demo-prefix (./run --windows installs it)" >&2
    exit 1
  fi
  echo "== removing the demo module: $installed ($ui)"
  # velstart hands the registered line on as it stands (its words, rejoined by Wine with blanks).
  read -ra words <<<"$installed"
  (cd "$WINEPREFIX/drive_c" && wine "Z:$root/build-win32/bin/velstart.exe" -- "${words[@]}") || status=$?
else
  cp build-win32/demo/demo-setup.exe "$WINEPREFIX/drive_c/VelmorixDemoSetup.exe"
  echo "== running C:\\VelmorixDemoSetup.exe under Wine ($ui)"
  (cd "$WINEPREFIX/drive_c" && wine 'C:\VelmorixDemoSetup.exe') || status=$?
fi
[ -e "$transcript" ] && echo "== transcript in build-win32/demo-transcript.txt"
echo "== the module's keys after the run"
wine reg query 'HKLM\Software\Velmorix\R15.0\ACAD-1\DEFAULT_SET\DEMOMOD' 2>/dev/null | tr -d '\r' || echo "(not installed)"
echo "== exit code $status"
exit "$status"
