#!/usr/bin/env bash
# The real program on a real X server (Xvfb) under a window manager (openbox), as a player starts
# it: at display scales 1 and 1.5 the client area is the form's 378 x 480 once the manager has
# framed the window (in device pixels 378 x 480 and 567 x 720), and at scale 1 the window carries
# its icon at each of the five sizes it is drawn at.
# Usage: tests/support/with_x.sh --wm -- x11_window_test.sh SKYHOP_BINARY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
binary=$1
[ -n "${SKYHOP_WM_PID:-}" ] || { echo "run this under tests/support/with_x.sh --wm" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

for scale in 1 1.5; do
  QT_SCALE_FACTOR=$scale "$binary" >"$work/skyhop-$scale.log" 2>&1 &
  program=$!
  pids+=($program)
  window=$(find_form1_window "$program")
  if [ -z "$window" ]; then
    fail "no window titled Form1 at scale $scale"
    cat "$work/skyhop-$scale.log" >&2
    continue
  fi
  # The size to judge is the one after the manager has framed the window and applied its rules.
  wait_for 50 output_has '=' xprop -id "$window" _NET_FRAME_EXTENTS ||
    fail "the window manager did not frame the window at scale $scale"
  want_width=$(awk -v f="$scale" 'BEGIN { printf "%d", 378 * f + 0.5 }')
  want_height=$(awk -v f="$scale" 'BEGIN { printf "%d", 480 * f + 0.5 }')
  # The manager may still apply its rules after framing: give it up to 5 s to settle on the size.
  client_size() { xwininfo -id "$window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w " x " h }'; }
  has_wanted_size() { [ "$(client_size)" = "$want_width x $want_height" ]; }
  wait_for 50 has_wanted_size || true
  read -r width _ height <<<"$(client_size)"
  echo "scale $scale: client ${width} x ${height} device pixels" \
    "($(awk -v w="$width" -v h="$height" -v f="$scale" 'BEGIN { printf "%g x %g", w / f, h / f }') units)"
  [ "$width x $height" = "$want_width x $want_height" ] ||
    fail "client area at scale $scale is $width x $height, not $want_width x $want_height"

  # xprop reads only the first few kilobytes of a property unless told otherwise.
  icons=$(xprop -id "$window" -len 100000000 _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' |
    sort -n | tr '\n' ' ')
  echo "scale $scale: _NET_WM_ICON sizes: $icons"
  if [ "$scale" = 1 ] && [ "$icons" != "16x16 24x24 32x32 48x48 256x256 " ]; then
    fail "_NET_WM_ICON carries '$icons', not the five sizes 16 24 32 48 256"
  fi
  kill "$program"
  wait "$program" 2>/dev/null || true
done

exit $((failures > 0))
