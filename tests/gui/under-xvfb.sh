#!/usr/bin/env bash
# Runs a command under its own Xvfb (1024x768, 24 bits). The display number is
# chosen at random, so that runs beside other X test runs on the machine do
# not meet on the same number (xvfb-run -a alone races there).
set -u
start=$((200 + RANDOM % 700))
exec xvfb-run -a -n "$start" -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
