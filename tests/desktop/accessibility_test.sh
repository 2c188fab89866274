#!/usr/bin/env bash
# The game as a screen reader meets it: a D-Bus session with the AT-SPI bus and registry, the
# game on a virtual X server with Qt's accessibility bridge on, and accessibility_test.py reading
# and using it through AT-SPI (python3-pyatspi).
# Usage: accessibility_test.sh PROGRAM   (run inside tests/support/with_x.sh and dbus-run-session)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
program=$1

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no D-Bus session; run under dbus-run-session" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY; run under with_x.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'stop_started; rm -rf "$work"' EXIT

# Asking the session for the accessibility bus starts it (D-Bus activates at-spi2-core's bus
# launcher, which brings up the bus and the registry on it), as a desktop session would.
wait_for 100 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress || { echo "the AT-SPI bus did not start" >&2; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/skyhop.log" 2>&1 &
pids+=($!)
set +e
# Debian's own Python, which python3-pyatspi is installed for.
/usr/bin/python3 "$here/accessibility_test.py" "${pids[-1]}"
code=$?
set -e
kill -0 "${pids[-1]}" 2>/dev/null || { echo "the game ended during the test" >&2; code=1; }
[ "$code" = 0 ] || sed 's/^/skyhop: /' "$work/skyhop.log" >&2
exit $code
