# Finding the game's window on an X server. Source it.

# shellcheck source=output.sh
source "$(dirname "${BASH_SOURCE[0]}")/output.sh"

# form1_window PID [SECONDS]: prints the id of the visible window titled Form1 that process PID
# shows, polling until it appears; prints nothing and fails when the process has ended or SECONDS
# (60 unless given: it comes within one or two on a busy machine) have passed. xdotool's own
# waiting (search --sync) gives up for good when another window goes away while it looks
# (BadWindow, seen when a closed game's window was still being torn down): here that search is
# simply made again.
form1_window() {
  local pid=$1 window deadline=$((SECONDS + ${2:-60}))
  while :; do
    window=$(first_line xdotool search --onlyvisible --pid "$pid" --name '^Form1$' 2>/dev/null) ||
      true
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
