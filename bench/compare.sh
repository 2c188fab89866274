#!/usr/bin/env bash
# Measures the game beside the floor (bench/floor: a plain Qt program of the same shape) on a real
# X server, and prints each figure's median for both and the median of the pair ratios
# game/floor. The two run in turn, game then floor, each in a fresh Xvfb with openbox as the
# window manager (tests/support/with_x.sh, on a free display), so that slow drifts of the machine
# touch both alike.
#
#   bash bench/compare.sh            # 5 pairs, about four minutes
#   PAIRS=7 bash bench/compare.sh    # more pairs, steadier medians
#
# Needs a release build (bash scripts/build.sh). A measurement, not a test: it judges nothing.
# Figures, per run:
#   startup_ms   fork+exec to the first complete frame of the window drawn on the X server,
#                seen from outside through the Damage extension (skyhop_probe launch)
#   hwm_mib      peak resident set (VmHWM) 3 s after start
#   idle_cpu_s   utime+stime over 10 s without input (/proc/PID/stat, 10 ms steps)
#   idle_run_ms  the same from the threads' scheduler run time (/proc/PID/task/*/schedstat, ns)
#   idle_wakes   voluntary context switches of all threads over those 10 s
#   resize_cpu_s utime+stime over 30 resizes between 3840x2160 and 1920x1080, each one waited
#                for until a frame of the new size covered the window (skyhop_probe resize)
#   resize_run_ms  the same from schedstat
#   flap_cpu_s   utime+stime over 200 Up key presses sent through XTEST at 50 a second
#   flap_run_ms  the same from schedstat
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${PAIRS:-5}
build=${BUILD_DIR:-build/release}
game=$build/app/skyhop
floor=$build/bench/skyhop_floor
probe=$build/bench/skyhop_probe
for program in "$game" "$floor" "$probe"; do
  if [ ! -x "$program" ]; then
    echo "compare: $program is missing: run bash scripts/build.sh first" >&2
    exit 1
  fi
done
for tool in Xvfb openbox xdotool xdpyinfo xprop; do
  command -v "$tool" >/dev/null || { echo "compare: $tool is missing: run bash scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
app_pid=""

stop() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    # Not our child once the probe has left, so wait for it through /proc.
    for _ in $(seq 100); do
      [ -d "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null || break
      sleep 0.05
    done
  done
}
cleanup() {
  stop "$app_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# CPU of the process in seconds: utime + stime, counted in clock ticks.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' \
    "/proc/$1/stat"
}
# The same from the scheduler's run time of every thread, in nanoseconds.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
wakes() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ { s += $2 } END { printf "%d", s }'
}
diff_of() { awk -v a="$1" -v b="$2" -v scale="${3:-1}" 'BEGIN { printf "%.3f", (b - a) / scale }'; }

# One run, on the X server with_x.sh started for it: prints "startup_ms hwm_mib idle_cpu_s
# idle_run_ms idle_wakes resize_cpu_s resize_run_ms flap_cpu_s flap_run_ms".
measure_here() {
  local program=$1
  local launched
  if ! launched=$("$probe" launch "$program" 2>"$work/program.log"); then
    echo "compare: $program showed no window:" >&2
    cat "$work/program.log" >&2
    exit 1
  fi
  local pid window startup_ms
  read -r pid window startup_ms <<<"$launched"
  app_pid=$pid

  sleep "$(awk -v ms="$startup_ms" 'BEGIN { s = (3000 - ms) / 1000; printf "%.3f", (s > 0 ? s : 0) }')"
  local hwm_mib
  hwm_mib=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")

  local c0 n0 w0
  c0=$(cpu_seconds "$pid") n0=$(run_ns "$pid") w0=$(wakes "$pid")
  sleep 10
  local idle_cpu idle_run idle_wakes
  idle_cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  idle_run=$(diff_of "$n0" "$(run_ns "$pid")" 1e6)
  idle_wakes=$(($(wakes "$pid") - w0))

  c0=$(cpu_seconds "$pid") n0=$(run_ns "$pid")
  "$probe" resize "$window" 30 3840x2160 1920x1080 >/dev/null
  sleep 1  # a program may go on drawing after its first complete frame
  local resize_cpu resize_run
  resize_cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  resize_run=$(diff_of "$n0" "$(run_ns "$pid")" 1e6)

  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$window"
  c0=$(cpu_seconds "$pid") n0=$(run_ns "$pid")
  # shellcheck disable=SC2046
  xdotool key --delay 20 $(printf 'Up %.0s' $(seq 200))
  sleep 0.5  # the last presses are still in the program's queue
  local flap_cpu flap_run
  flap_cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  flap_run=$(diff_of "$n0" "$(run_ns "$pid")" 1e6)

  stop "$app_pid"
  app_pid=""
  echo "$startup_ms $hwm_mib $idle_cpu $idle_run $idle_wakes $resize_cpu $resize_run $flap_cpu $flap_run"
}

if [ "${1:-}" = --measure-here ]; then
  measure_here "$2"
  exit 0
fi

# One run in a fresh X server with a window manager: sets figures.
measure() {
  figures=$(bash tests/support/with_x.sh --wm --size 4096x2304 -- bash bench/compare.sh \
    --measure-here "$1")
}

columns="startup_ms hwm_mib idle_cpu_s idle_run_ms idle_wakes resize_cpu_s resize_run_ms flap_cpu_s flap_run_ms"
printf '%-6s %-4s %s\n' run pair "$columns"
for pair in $(seq "$pairs"); do
  for side in game floor; do
    if [ "$side" = game ]; then program=$game; else program=$floor; fi
    measure "$program"
    echo "$side $pair $figures" >>"$work/runs"
    printf '%-6s %-4s %s\n' "$side" "$pair" "$figures"
  done
done

echo
awk -v columns="$columns" '
  function median(values, n,    i, j, t) {
    for (i = 2; i <= n; i++) {
      t = values[i]
      for (j = i - 1; j >= 1 && values[j] > t; j--) values[j + 1] = values[j]
      values[j + 1] = t
    }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  { side[NR] = $1; pair[NR] = $2; for (c = 3; c <= NF; c++) value[NR, c - 2] = $c }
  END {
    count = split(columns, name, " ")
    printf "%-14s %12s %12s %14s\n", "figure", "game", "floor", "game/floor"
    for (c = 1; c <= count; c++) {
      ng = nf = nr = 0
      delete g; delete f; delete r; delete gp; delete fl
      for (i = 1; i <= NR; i++) {
        if (side[i] == "game") { g[++ng] = value[i, c]; gp[pair[i]] = value[i, c] }
        else { f[++nf] = value[i, c]; fl[pair[i]] = value[i, c] }
      }
      for (p in gp) if ((p in fl) && fl[p] > 0) r[++nr] = gp[p] / fl[p]
      printf "%-14s %12.3f %12.3f %14s\n", name[c], median(g, ng), median(f, nf),
             nr ? sprintf("%.3f", median(r, nr)) : "n/a"
    }
  }' "$work/runs"
