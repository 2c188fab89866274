#!/usr/bin/env bash
# The real program under a Wayland compositor (weston, headless) through Qt's Wayland platform.
# Judged from the client's own protocol log: it makes a toplevel titled "Form1" with the desktop
# id as its app id (which is how compositors find its icon), the compositor configures it, and it
# shows a 378 x 480 surface: that window geometry and a buffer of that size attached to it.
# Qt's own window decorations are turned off so that the surface is the client area alone.
# Usage: wayland_window_test.sh SKYHOP_BINARY DESKTOP_ID
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
binary=$1
desktop_id=$2
socket=wayland-skyhop-test

work=$(mktemp -d)
chmod 0700 "$work"
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work
unset DISPLAY WAYLAND_SOCKET

timeout 600 weston --backend=headless-backend.so --socket="$socket" --no-config --idle-time=0 \
  --width=1024 --height=768 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 600 test -S "$work/$socket" ||
  { echo "weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }

log=$work/client.log
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
  WAYLAND_DEBUG=1 QT_SCALE_FACTOR=1 timeout 600 "$binary" >"$log" 2>&1 &
pids+=($!)

# The toplevel's objects, each learnt from the line that creates it:
#   get_xdg_surface(new id xdg_surface@S, wl_surface@W) ... get_toplevel(new id xdg_toplevel@T)
toplevel_of() { sed -n 's/.*-> xdg_toplevel@\([0-9]*\)\.set_title("Form1").*/\1/p;T;q' "$log"; }
shown() {
  local t s w
  t=$(toplevel_of)
  [ -n "$t" ] || return 1
  s=$(sed -n "s/.*-> xdg_surface@\([0-9]*\)\.get_toplevel(new id xdg_toplevel@$t).*/\1/p;T;q" "$log")
  w=$(sed -n "s/.*get_xdg_surface(new id xdg_surface@$s, wl_surface@\([0-9]*\)).*/\1/p;T;q" "$log")
  [ -n "$s" ] && [ -n "$w" ] || return 1
  # A buffer created at 378 x 480 and attached to the toplevel's surface.
  local b
  for b in $(sed -n 's/.*create_buffer(new id wl_buffer@\([0-9]*\), [0-9]*, 378, 480, .*/\1/p' "$log"); do
    grep -q -- "-> wl_surface@$w\.attach(wl_buffer@$b, " "$log" || continue
    grep -q "xdg_toplevel@$t\.configure(" "$log" &&
      grep -q -- "-> xdg_surface@$s\.set_window_geometry(0, 0, 378, 480)" "$log" && return 0
  done
  return 1
}

if wait_for 600 shown; then
  t=$(toplevel_of)
  grep -q -- "-> xdg_toplevel@$t\.set_app_id(\"$desktop_id\")" "$log" ||
    fail "the toplevel's app id is not $desktop_id"
else
  fail "no toplevel titled Form1 with a 378 x 480 surface appeared"
fi
grep -E 'set_title|set_app_id|set_window_geometry|create_buffer|xdg_toplevel@[0-9]+\.configure|attach' "$log" |
  head -8 | sed 's/^/  /'
if [ $failures -gt 0 ]; then
  echo "--- client log (last lines)" >&2
  tail -40 "$log" >&2
fi
exit $((failures > 0))
