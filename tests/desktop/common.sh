# Shared by the desktop test scripts: failure counting and polling. Source it, do not run it.

# shellcheck source=../support/x_window.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_window.sh"

failures=0
# Records a failed check and goes on, so that one run reports every failure.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Polls a command for up to the given number of tenths of a second.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Background processes the test started; add each with pids+=($!).
pids=()
# Ends them, latest first.
stop_started() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
}

# Prints the id of the visible window titled Form1 that the process shows, once it shows one;
# prints nothing if none appears (tests/support/x_window.sh).
find_form1_window() { form1_window "$1" || true; }
