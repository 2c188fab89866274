#!/usr/bin/env bash
# Closes the game's window through the window manager in the middle of bursts of real input
# (Up keys, clicks on the button, resizes): each time the program must end by itself, at once,
# with exit code 0 and nothing on standard error.
# Usage: tests/support/with_x.sh --wm -- close_in_burst.sh path/to/skyhop
set -uo pipefail
# shellcheck source=../support/x_window.sh
source "$(dirname "$0")/../support/x_window.sh"
skyhop=$1
failures=0
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

round() {
  local name=$1 close_after=$2 bursts=$3
  "$skyhop" >"$log/out" 2>"$log/err" </dev/null &
  local game=$!
  local window
  window=$(form1_window "$game")
  if [ -z "$window" ]; then
    echo "FAIL $name: no window appeared"
    kill "$game" 2>/dev/null
    failures=$((failures + 1))
    return
  fi
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  local busy=()
  if [[ $bursts == *keys* ]]; then
    xdotool key --delay 1 --repeat 5000 Up &
    busy+=($!)
  fi
  if [[ $bursts == *clicks* ]]; then
    # Button1 sits at the left end of the 32-high ground bar.
    (xdotool mousemove --window "$window" 40 464 && xdotool click --delay 2 --repeat 2000 1) &
    busy+=($!)
  fi
  if [[ $bursts == *resizes* ]]; then
    (for i in $(seq 2000); do
       xdotool windowsize "$window" $((100 + i * 37 % 900)) $((40 + i * 53 % 700)) 2>/dev/null || exit 0
     done) &
    busy+=($!)
  fi
  sleep "$close_after"
  wmctrl -i -c "$window"

  local rc=
  for _ in $(seq 100); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game"
      rc=$?
      break
    fi
    sleep 0.1
  done
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${busy[@]}" 2>/dev/null
  if [ -z "$rc" ]; then
    echo "FAIL $name: still running 10 s after the close"
    kill -9 "$game" 2>/dev/null
    failures=$((failures + 1))
  elif [ "$rc" -ne 0 ] || [ -s "$log/err" ]; then
    echo "FAIL $name: exit code $rc"
    sed -n '1,40s/^/  | /p' "$log/err"
    failures=$((failures + 1))
  else
    echo "ok   $name: closed after ${close_after} s of bursts, exit code 0"
  fi
}

round "keys" 0.5 keys
round "clicks" 0.8 clicks
round "resizes" 0.6 resizes
round "keys, clicks and resizes" 1.5 keys,clicks,resizes
round "at once" 0 keys,clicks

if [ "$failures" -ne 0 ]; then
  echo "$failures close case(s) failed"
  exit 1
fi
