#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, on a display number that is free when it
# starts, optionally under a window manager; then stops what it started, and only that.
#
# Usage: with_x.sh [--wm] [--size WxH] [--depth D] [--] command [args...]
#   --wm        start openbox and wait until it manages the screen
#   --size WxH  the screen's size (1280x1024 unless given)
#   --depth D   the screen's colour depth (24 unless given)
# The command sees DISPLAY, SKYHOP_XVFB_PID (the server's process, for tests that take it
# away), SKYHOP_WM_PID when --wm was given, and a fresh XDG_RUNTIME_DIR. Exits with the
# command's code, or 125 when the server or the window manager does not come up.
set -euo pipefail
# shellcheck source=output.sh
source "$(dirname "${BASH_SOURCE[0]}")/output.sh"

wm=false size=1280x1024 depth=24
while [ $# -gt 0 ]; do
  case $1 in
    --wm) wm=true; shift ;;
    --size) size=$2; shift 2 ;;
    --depth) depth=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with_x.sh [--wm] [--size WxH] [--depth D] [--] command..." >&2; exit 2; }

runtime=$(mktemp -d "${TMPDIR:-/tmp}/skyhop-x.XXXXXX")
chmod 700 "$runtime"
xvfb_pid= wm_pid= command_pid=
stop() {
  if [ -n "$command_pid" ]; then kill "$command_pid" 2>/dev/null || true; wait "$command_pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The server itself picks a free display and writes its number to the pipe once it listens, so
# two runs side by side never race for the same number.
mkfifo "$runtime/displayfd"
Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -noreset -nolisten tcp \
  3>"$runtime/displayfd" >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
# The limits here only catch a server or manager that never comes up: each wait ends as soon as
# it is there (the server and openbox together took 3 to 4 s on two cores of a machine at load 30,
# where the old 10 s for openbox was within three times that).
if ! read -r -t 120 number <"$runtime/displayfd" || [ -z "$number" ]; then
  echo "with_x.sh: Xvfb did not start:" >&2
  cat "$runtime/xvfb.log" >&2
  exit 125
fi

unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export DISPLAY=":$number" XDG_RUNTIME_DIR="$runtime/runtime" SKYHOP_XVFB_PID=$xvfb_pid
mkdir -m 700 "$XDG_RUNTIME_DIR"

if $wm; then
  openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
  wm_pid=$!
  export SKYHOP_WM_PID=$wm_pid
  for _ in $(seq 2400); do
    output_has 'window id' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null && break
    sleep 0.05
  done
  output_has 'window id' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || {
    echo "with_x.sh: openbox did not start:" >&2
    cat "$runtime/openbox.log" >&2
    exit 125
  }
fi

# In the background, so that a TERM or INT (a test's timeout) is acted on at once and ends the
# command too, instead of waiting for it; its standard input stays the one this script was given.
set +e
"$@" <&0 &
command_pid=$!
wait "$command_pid"
code=$?
command_pid=
set -e
exit $code
