#!/usr/bin/env bash
# Runs a command on a virtual X server of its own with a window manager, then stops both.
# Usage: x_session.sh DISPLAY_NUMBER command [args...]
set -euo pipefail
number=$1
shift
export DISPLAY=":$number"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
xvfb=$!
wm=
stop() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$runtime"
}
trap stop EXIT

for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb on $DISPLAY did not start:"; cat "$runtime/xvfb.log"; exit 1; }
  sleep 0.1
done
openbox >"$runtime/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
