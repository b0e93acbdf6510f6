#!/usr/bin/env bash
# ./run --windows: the native demo setup under Wine on the kept 32-bit demo prefix
# build-win32/demo-prefix, a German system with the demo machine's two host products and cores.
# Without VELMORIX_UI it runs in real windows (the native build's own user interface) on DISPLAY;
# when no X server answers there, on an Xvfb of its own, where a stand-in user (xdotool) answers
# every window with Enter and fills in the user page, and a picture of the screen at each step
# goes to build-win32/screenshots/ (VEL_WINDOWS_SHOTS=DIR puts them elsewhere).
#   scripts/run-windows.sh FRESH REMOVE   (0 or 1 each, as ./run passes them)
# VEL_WINDOWS_PREFIX=DIR runs on another prefix than the kept one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fresh=$1
remove=$2
bin=$root/build/bin
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DVEL_HOST_BIN="$bin" >/dev/null
cmake --build build-win32 -j "$(nproc)"

export WINEPREFIX=${VEL_WINDOWS_PREFIX:-$root/build-win32/demo-prefix} WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
xvfb_pid=
driver_pid=
stop_all() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap stop_all EXIT
# Real windows: on the display, else on an Xvfb of our own with a stand-in user. Before anything of
# Wine starts: its desktop keeps the display it started with.
own_display=0
if [ -z "${VELMORIX_UI:-}" ]; then
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    own_display=1
    shots=${VEL_WINDOWS_SHOTS:-$root/build-win32/screenshots}
    mkdir -p "$shots"
    rm -f "$shots"/run-*.png
    displayfile=$(mktemp)
    exec {fd}>"$displayfile"
    Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec {fd}>&-
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -n1 "$displayfile")
    rm -f "$displayfile"
    echo "== no display: the windows are on an Xvfb of their own ($DISPLAY), pictures in ${shots#$root/}"
  fi
fi
if [ "$fresh" = 1 ] || [ ! -e "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  echo "== a new demo prefix in ${WINEPREFIX#$root/} (wineboot)"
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
if [ -z "${VELMORIX_UI:-}" ]; then
  # Without a window manager the system draws the frames and captions itself.
  if [ "$own_display" = 1 ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  else
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
  fi
elif [[ "$VELMORIX_UI" == script:* ]]; then
  answers=${VELMORIX_UI#script:}
  [[ "$answers" == /* ]] || answers=$root/$answers
  export VELMORIX_UI="script:Z:$answers"
fi
transcript=$root/build-win32/demo-transcript.txt
export VELMORIX_TRANSCRIPT="Z:$transcript"
rm -f "$transcript"
ui=${VELMORIX_UI:-the native windows on $DISPLAY}

# The stand-in user on our own Xvfb: the pointer over the middle of the screen (the system gives the
# keyboard to its window there), a picture of the screen at each step, Enter on every window but the
# user page, which gets its two names first; at most 60 steps.
if [ "$own_display" = 1 ]; then
  (
    xdotool mousemove 512 384
    typed=0
    for step in $(seq -w 60); do
      sleep 1.5
      import -window root "$shots/run-$step.png" 2>/dev/null || true
      if [ "$typed" = 0 ] && xdotool search --name 'Informationen.*Benutzer' >/dev/null 2>&1; then
        xdotool type --delay 20 "Velmorix Demo GmbH"; xdotool key Tab
        xdotool type --delay 20 "Erika Muster"; sleep 0.5
        import -window root "$shots/run-$step-user.png" 2>/dev/null || true
        typed=1
      fi
      xdotool key Return
    done
  ) &
  driver_pid=$!
fi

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
