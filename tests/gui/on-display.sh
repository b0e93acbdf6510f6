#!/usr/bin/env bash
# Runs a GUI test binary on the display of the tests' Xvfb (`on-display.sh DIR COMMAND...`, DIR as
# given to xvfb.sh start). Without a server there (listing the tests) the command runs as it is.
dir=$1
shift
if [ -f "$dir/display" ]; then
  DISPLAY=$(cat "$dir/display")
  export DISPLAY
fi
exec "$@"
