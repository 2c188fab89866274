#!/usr/bin/env bash
# Makes the README's picture, docs/screenshot.png: the real game in its window of 378 x 480, a
# few ticks after it starts, captured on a virtual X server of its own (no window manager, so the
# picture is the window's content alone) and made small with optipng. Run it again whenever the
# pictures change.
# Usage: scripts/screenshot.sh [BUILD_DIR [OUTPUT]]   (build first: bash scripts/build.sh)
#   SKYHOP_SCREENSHOT_TICKS  how many one-second ticks to wait before the capture (3)
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/output.sh
build=${1:-build/release}
output=${2:-docs/screenshot.png}
ticks=${SKYHOP_SCREENSHOT_TICKS:-3}
program=$build/app/skyhop
[ -x "$program" ] || { echo "screenshot: no $program; build first (bash scripts/build.sh)" >&2; exit 1; }
for tool in xdotool import identify optipng; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

capture() {
  local program=$1 ticks=$2 png=$3 window=""
  "$program" &
  game_pid=$!
  trap 'kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    window=$(first_line xdotool search --onlyvisible --pid "$game_pid" --name '^Form1$' 2>/dev/null) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "screenshot: the game showed no window" >&2; return 1; }
  # The clock starts with the window; capture in the middle of a tick, not at its edge.
  sleep "$ticks.5"
  import -window "$window" "png:$png"
}
export -f capture first_line

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash tests/support/with_x.sh --size 640x640 -- bash -c 'capture "$@"' _ "$program" "$ticks" "$work/raw.png"
size=$(identify -format '%wx%h' "$work/raw.png")
[ "$size" = 378x480 ] || { echo "screenshot: the capture is $size, not 378x480" >&2; exit 1; }
optipng -quiet -o7 -strip all -out "$work/small.png" "$work/raw.png"
mkdir -p "$(dirname "$output")"
mv "$work/small.png" "$output"
echo "screenshot: $output, $size, $(stat -c %s "$output") bytes (from $(stat -c %s "$work/raw.png"))"
