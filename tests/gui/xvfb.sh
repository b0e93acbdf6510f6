#!/usr/bin/env bash
# The X server of the GUI tests: `xvfb.sh start DIR` starts an Xvfb (1024x768, 24 bits) on a
# display number the server picks itself and waits until it takes clients; DIR then holds its
# display number (DIR/display) and its process id. `xvfb.sh stop DIR` ends it.
set -eu
command=$1 dir=$2
case "$command" in
start)
  "$0" stop "$dir" 2>/dev/null || true
  mkdir -p "$dir"
  rm -f "$dir/ready" "$dir/display"
  mkfifo "$dir/ready"
  # The server writes its display number into the pipe once it accepts connections (-displayfd).
  # It must not reset when its last client leaves (-noreset): each GUI test is a process of its
  # own, and the next one's connection was refused while the server was resetting.
  setsid Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/ready" </dev/null >"$dir/log" 2>&1 &
  echo $! >"$dir/pid"
  number=""
  read -r number <"$dir/ready" || true
  rm -f "$dir/ready"
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  echo ":$number" >"$dir/display"
  echo "Xvfb on :$number"
  ;;
stop)
  [ -f "$dir/pid" ] || exit 0
  pid=$(cat "$dir/pid")
  rm -f "$dir/pid" "$dir/display"
  # Only our server: a process id that has since gone to another program is left alone.
  if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && kill "$pid" 2>/dev/null; then
    # The server is not our child here: wait until the process is gone.
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  fi
  ;;
*)
  echo "usage: xvfb.sh start|stop DIR" >&2
  exit 2
  ;;
esac
