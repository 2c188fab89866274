#!/usr/bin/env bash
# Measures the game beside a peer on a real X server and prints, for every figure, the game's
# median, the peer's median and the median of the pair ratios game/peer. The two run in turn,
# game then peer, each on a fresh Xvfb that tests/support/with_x.sh starts on a free display
# (4096 x 2304, so that a 3840 x 2160 client and its frame fit) with openbox as the window
# manager, so that slow drifts of the machine touch both alike.
#
#   bash bench/compare.sh [floor|naive]              # timed, 5 pairs, about five minutes
#   bash bench/compare.sh --callgrind [floor|naive]  # instruction counts, 3 pairs, about five minutes
#   bash bench/compare.sh --huge [floor|naive]       # one resize to 16000 x 16000, 3 pairs
#   PAIRS=7 bash bench/compare.sh naive              # more pairs, steadier medians
#
# The peers: floor (bench/floor: a plain Qt program of the game's shape with none of its rules)
# and naive (bench/naive: the game's scene and rules written the plain Qt Widgets way). floor is
# the default.
#
# Needs a release build (bash scripts/build.sh). A measurement, not a test: it judges nothing.
# Timed figures, per run:
#   startup_ms     fork+exec to the first complete frame of the window drawn on the X server,
#                  seen from outside through the Damage extension (skyhop_probe launch)
#   hwm_mib        peak resident set (VmHWM) 3 s after start
#   idle_cpu_s     utime+stime over 10 s without input (/proc/PID/stat, 10 ms steps)
#   idle_run_ms    the same from the threads' scheduler run time (/proc/PID/task/*/schedstat, ns)
#   idle_wakes     voluntary context switches of all threads over those 10 s
#   resize_cpu_s   utime+stime over 30 resizes between 3840x2160 and 1920x1080, each one waited
#                  for until a frame of the new size covered the window (skyhop_probe resize)
#   resize_run_ms  the same from schedstat
#   storm_hwm_mib  VmHWM right after those 30 resizes
#   flap_cpu_s     utime+stime over 200 Up key presses sent through XTEST at 50 a second
#   flap_run_ms    the same from schedstat
# Callgrind figures (the program runs under valgrind --tool=callgrind; instructions of all
# threads, in millions; each count is the program's from the previous mark to this one):
#   startup_mir    from exec to the first complete frame
#   idle_mir       10 s without input
#   flap_mir       200 Up key presses, until the program has handled them
#   resize_mir     6 resizes between 1920x1080 and 3840x2160, each waited for as above
# Huge figures (a 16384 x 16384 screen; about 3 GB of memory for the server and the program):
#   huge_cpu_s     utime+stime of one resize from 378x480 to 16000x16000, waited for as above
#   huge_hwm_mib   VmHWM after it
# CALLGRIND_KEEP=DIR keeps the four profiles of each program's last run in DIR/PROGRAM/ (open them
# with callgrind_annotate --inclusive=yes).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
probe=$build/bench/skyhop_probe

cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' \
    "/proc/$1/stat"
}
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
wakes() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ { s += $2 } END { printf "%d", s }'
}
hwm_mib() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
diff_of() { awk -v a="$1" -v b="$2" -v scale="${3:-1}" 'BEGIN { printf "%.3f", (b - a) / scale }'; }

stop_program() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  # Not our child once the probe has left, so wait for it through /proc.
  for _ in $(seq 200); do
    [ -d "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null || break
    sleep 0.05
  done
}

# Waits until the program has gone quiet: less than 0.1 s of CPU in half a second (under
# callgrind the program works through queued input long after it was sent).
wait_until_quiet() {
  local before after
  for _ in $(seq 600); do
    before=$(run_ns "$1")
    sleep 0.5
    after=$(run_ns "$1")
    [ $((after - before)) -lt 100000000 ] && return 0
  done
}

press_up_200_times() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$1"
  # shellcheck disable=SC2046
  xdotool key --delay 20 $(printf 'Up %.0s' $(seq 200))
}

launch() {
  local launched
  if ! launched=$("$probe" launch "$@" 2>"$work/program.log"); then
    echo "compare: $* showed no window:" >&2
    cat "$work/program.log" >&2
    exit 1
  fi
  read -r pid window startup_ms <<<"$launched"
}

# One timed run on the display this script was started on.
measure_timed() {
  launch "$1"
  sleep "$(awk -v ms="$startup_ms" 'BEGIN { s = (3000 - ms) / 1000; printf "%.3f", (s > 0 ? s : 0) }')"
  local hwm
  hwm=$(hwm_mib "$pid")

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
  local resize_cpu resize_run storm_hwm
  resize_cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  resize_run=$(diff_of "$n0" "$(run_ns "$pid")" 1e6)
  storm_hwm=$(hwm_mib "$pid")

  c0=$(cpu_seconds "$pid") n0=$(run_ns "$pid")
  press_up_200_times "$window"
  sleep 0.5  # the last presses are still in the program's queue
  local flap_cpu flap_run
  flap_cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  flap_run=$(diff_of "$n0" "$(run_ns "$pid")" 1e6)

  stop_program "$pid"
  echo "$startup_ms $hwm $idle_cpu $idle_run $idle_wakes $resize_cpu $resize_run $storm_hwm $flap_cpu $flap_run"
}

# Dumps callgrind's counts since the previous dump and prints them in millions.
callgrind_mark() {
  local before count
  before=$(ls "$work"/callgrind.out.* 2>/dev/null | wc -l)
  callgrind_control --dump="$2" "$1" >/dev/null 2>&1
  for _ in $(seq 600); do
    [ "$(ls "$work"/callgrind.out.* 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  local newest
  newest=$(ls -t "$work"/callgrind.out.*)
  count=$(awk '/^(summary|totals):/ { print $2; exit }' "${newest%%$'\n'*}")
  awk -v n="$count" 'BEGIN { printf "%.1f", n / 1e6 }'
}

# One run under callgrind on the display this script was started on.
measure_callgrind() {
  launch valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$1"
  local startup idle flap resize
  startup=$(callgrind_mark "$pid" startup)
  sleep 10
  idle=$(callgrind_mark "$pid" idle)
  press_up_200_times "$window"
  wait_until_quiet "$pid"
  flap=$(callgrind_mark "$pid" flap)
  "$probe" resize "$window" 6 3840x2160 1920x1080 >/dev/null
  wait_until_quiet "$pid"
  resize=$(callgrind_mark "$pid" resize)
  stop_program "$pid"
  if [ -n "${CALLGRIND_KEEP:-}" ]; then
    local kept
    kept=$CALLGRIND_KEEP/$(basename "$1")
    mkdir -p "$kept"
    cp "$work"/callgrind.out.* "$kept"/
  fi
  echo "$startup $idle $flap $resize"
}

# One run with a single resize to 16000 x 16000.
measure_huge() {
  launch "$1"
  sleep 3
  local c0
  c0=$(cpu_seconds "$pid")
  "$probe" resize "$window" 1 16000x16000 16000x16000 >/dev/null
  sleep 1
  local cpu
  cpu=$(diff_of "$c0" "$(cpu_seconds "$pid")")
  local hwm
  hwm=$(hwm_mib "$pid")
  stop_program "$pid"
  echo "$cpu $hwm"
}

# Inside with_x.sh: one run of one program, its figures on standard output.
if [ "${1:-}" = --one ]; then
  work=$(mktemp -d)
  pid=""
  trap '[ -z "$pid" ] || stop_program "$pid"; rm -rf "$work"' EXIT
  "measure_$2" "$3"
  exit
fi

mode=timed
case ${1:-} in
  --callgrind) mode=callgrind; shift ;;
  --huge) mode=huge; shift ;;
esac
peer_name=${1:-floor}
case $peer_name in
  floor) peer=$build/bench/skyhop_floor ;;
  naive) peer=$build/bench/skyhop_naive ;;
  *) echo "usage: bash bench/compare.sh [--callgrind|--huge] [floor|naive]" >&2; exit 2 ;;
esac
game=$build/app/skyhop
for program in "$game" "$peer" "$probe"; do
  if [ ! -x "$program" ]; then
    echo "compare: $program is missing: run bash scripts/build.sh first" >&2
    exit 1
  fi
done
tools="Xvfb openbox xdotool xprop"
[ $mode = callgrind ] && tools="$tools valgrind callgrind_control"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "compare: $tool is missing: run bash scripts/setup.sh" >&2; exit 1; }
done

screen=4096x2304
if [ $mode = callgrind ]; then
  pairs=${PAIRS:-3}
  columns="startup_mir idle_mir flap_mir resize_mir"
elif [ $mode = huge ]; then
  pairs=${PAIRS:-3}
  columns="huge_cpu_s huge_hwm_mib"
  screen=16384x16384
else
  pairs=${PAIRS:-5}
  columns="startup_ms hwm_mib idle_cpu_s idle_run_ms idle_wakes resize_cpu_s resize_run_ms storm_hwm_mib flap_cpu_s flap_run_ms"
fi
runs=$(mktemp)
trap 'rm -f "$runs"' EXIT

printf '%-6s %-4s %s\n' run pair "$columns"
for pair in $(seq "$pairs"); do
  for side in game "$peer_name"; do
    if [ "$side" = game ]; then program=$game; else program=$peer; fi
    figures=$(tests/support/with_x.sh --wm --size "$screen" -- bash bench/compare.sh --one "$mode" "$program")
    echo "$side $pair $figures" >>"$runs"
    printf '%-6s %-4s %s\n' "$side" "$pair" "$figures"
  done
done

echo
awk -v columns="$columns" -v peer="$peer_name" '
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
    printf "%-14s %12s %12s %14s\n", "figure", "game", peer, "game/" peer
    for (c = 1; c <= count; c++) {
      ng = np = nr = 0
      delete g; delete p; delete r; delete gp; delete pp
      for (i = 1; i <= NR; i++) {
        if (side[i] == "game") { g[++ng] = value[i, c]; gp[pair[i]] = value[i, c] }
        else { p[++np] = value[i, c]; pp[pair[i]] = value[i, c] }
      }
      for (k in gp) if ((k in pp) && pp[k] > 0) r[++nr] = gp[k] / pp[k]
      printf "%-14s %12.3f %12.3f %14s\n", name[c], median(g, ng), median(p, np),
             nr ? sprintf("%.3f", median(r, nr)) : "n/a"
    }
  }' "$runs"
