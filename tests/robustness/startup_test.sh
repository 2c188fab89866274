#!/usr/bin/env bash
# Starts the game where it cannot show a window, or with a display scale it cannot use: each time
# it must say so on standard error (one line, or where a Qt platform plugin is missing or fails,
# that line and at most three of Qt's own), print nothing else, and fail with an ordinary exit
# code (no abort, no signal).
# Usage: startup_test.sh path/to/skyhop
set -uo pipefail
skyhop=$1
failures=0

# A display number nobody serves: no X socket or lock file of that number exists.
absent=7199
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# expect_failure WHAT MOST_LINES FIRST_LINE_PATTERN ALSO_PATTERN [VAR=value...]
# The first line must match FIRST_LINE_PATTERN, some line ALSO_PATTERN, every line start "skyhop: ".
expect_failure() {
  local what=$1 most=$2 first=$3 also=$4
  shift 4
  local out err rc
  out=$(mktemp) err=$(mktemp)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR \
    -u QT_SCREEN_SCALE_FACTORS "$@" timeout 20 "$skyhop" >"$out" 2>"$err" </dev/null
  rc=$?
  local lines
  lines=$(wc -l <"$err")
  if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ] || [ "$lines" -lt 1 ] || [ "$lines" -gt "$most" ] ||
      [ -s "$out" ] || ! sed -n 1p "$err" | grep -E "^skyhop: .*$first" >/dev/null ||
      ! grep -qE -- "$also" "$err" || grep -qv '^skyhop: ' "$err"; then
    echo "FAIL $what: exit code $rc, $lines line(s) on stderr:"
    sed 's/^/  | /' "$err"
    [ -s "$out" ] && { echo "  and on stdout:"; sed 's/^/  | /' "$out"; }
    failures=$((failures + 1))
  else
    echo "ok   $what: exit code $rc: $(tr '\n' '|' <"$err")"
  fi
  rm -f "$out" "$err"
}

expect_one_line_failure() {
  local what=$1 pattern=$2
  shift 2
  expect_failure "$what" 1 "$pattern" "" "$@"
}

expect_one_line_failure "no display at all" "display"
expect_one_line_failure "a display nobody serves" "DISPLAY=:$absent" DISPLAY=":$absent"
expect_one_line_failure "the X platform named, no server" "DISPLAY=:$absent" DISPLAY=":$absent" \
  QT_QPA_PLATFORM=xcb
expect_failure "a platform Qt does not have" 4 \
  "platform plugin is not installed \(QT_QPA_PLATFORM=no-such-platform\)" \
  '^skyhop: Qt: Could not find the Qt platform plugin "no-such-platform"' \
  QT_QPA_PLATFORM=no-such-platform
# The X platform plugin found but failing to load: a library of its that cannot be loaded.
broken=$(mktemp -d)
: >"$broken/libQt6XcbQpa.so.6"
expect_failure "a platform plugin that fails to load" 4 \
  "platform plugin failed to start \(DISPLAY=:$absent\); QT_DEBUG_PLUGINS=1 shows why" \
  '^skyhop: Qt: Could not load the Qt platform plugin "xcb"' \
  DISPLAY=":$absent" LD_LIBRARY_PATH="$broken"
rm -rf "$broken"
expect_one_line_failure "a Wayland display nobody serves" "WAYLAND_DISPLAY=" \
  WAYLAND_DISPLAY="skyhop-absent-$absent" XDG_RUNTIME_DIR="$runtime"

# Display scales Qt cannot use, or the program cannot show a playable window at, are refused
# before Qt starts; the accepted range is 0.25 to 8, and an empty setting is no setting.
for value in 0 -1 1e9 abc nan inf 0.2 8.5; do
  expect_one_line_failure "QT_SCALE_FACTOR=$value" "QT_SCALE_FACTOR=$value is not a display scale" \
    DISPLAY=":$absent" QT_SCALE_FACTOR="$value"
done
for value in "2;0" "DP-1=1.5;HDMI-1=-1" "1e9" "x" "1.5,nan"; do
  expect_one_line_failure "QT_SCREEN_SCALE_FACTORS=$value" \
    "QT_SCREEN_SCALE_FACTORS=$value is not a display scale" \
    DISPLAY=":$absent" QT_SCREEN_SCALE_FACTORS="$value"
done
expect_one_line_failure "a global and a screen scale that multiply past 8" \
  "QT_SCREEN_SCALE_FACTORS=4 is not a display scale" \
  DISPLAY=":$absent" QT_SCALE_FACTOR=4 QT_SCREEN_SCALE_FACTORS=4
# Accepted scales get as far as the display.
for setting in QT_SCALE_FACTOR=0.25 QT_SCALE_FACTOR=8 QT_SCALE_FACTOR= \
    "QT_SCREEN_SCALE_FACTORS=DP-1=0.5;HDMI-1=2"; do
  expect_one_line_failure "$setting accepted" "cannot connect to the window system" \
    DISPLAY=":$absent" "$setting"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures startup case(s) failed"
  exit 1
fi
