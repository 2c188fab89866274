#!/usr/bin/env bash
# Starts the game where it cannot show a window: each time it must say so in one line on
# standard error, print nothing else, and fail with an ordinary exit code (no abort, no signal).
# Usage: startup_test.sh path/to/skyhop
set -uo pipefail
skyhop=$1
failures=0

# A display number nobody serves: no X socket or lock file of that number exists.
absent=7199
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

expect_one_line_failure() {
  local what=$1 pattern=$2
  shift 2
  local out err rc
  out=$(mktemp) err=$(mktemp)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 20 "$skyhop" >"$out" 2>"$err" </dev/null
  rc=$?
  local lines
  lines=$(wc -l <"$err")
  if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ] || [ "$lines" -ne 1 ] || [ -s "$out" ] ||
      ! grep -qE "^skyhop: .*$pattern" "$err"; then
    echo "FAIL $what: exit code $rc, $lines line(s) on stderr:"
    sed 's/^/  | /' "$err"
    [ -s "$out" ] && { echo "  and on stdout:"; sed 's/^/  | /' "$out"; }
    failures=$((failures + 1))
  else
    echo "ok   $what: exit code $rc: $(cat "$err")"
  fi
  rm -f "$out" "$err"
}

expect_one_line_failure "no display at all" "display"
expect_one_line_failure "a display nobody serves" "DISPLAY=:$absent" DISPLAY=":$absent"
expect_one_line_failure "the X platform named, no server" "DISPLAY=:$absent" DISPLAY=":$absent" \
  QT_QPA_PLATFORM=xcb
expect_one_line_failure "a platform Qt does not have" "QT_QPA_PLATFORM=no-such-platform" \
  QT_QPA_PLATFORM=no-such-platform
expect_one_line_failure "a Wayland display nobody serves" "WAYLAND_DISPLAY=" \
  WAYLAND_DISPLAY="skyhop-absent-$absent" XDG_RUNTIME_DIR="$runtime"

if [ "$failures" -ne 0 ]; then
  echo "$failures startup case(s) failed"
  exit 1
fi
