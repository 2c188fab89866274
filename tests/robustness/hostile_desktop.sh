#!/usr/bin/env bash
# The real program on a desktop that treats it badly, each case on a virtual X server of its own:
# the server killed under it, its window killed through XKillClient, an 8-bit screen, a window
# too large for the memory left to draw it in, standard error a pipe nobody reads, SIGTERM, SIGINT and SIGHUP, and no font at all. Each case states the
# exit code and the lines on standard error it wants, and that the program left no core dump
# (its exit status no signal, and no core file where the kernel would write one).
# Usage: hostile_desktop.sh path/to/skyhop [case...]   (all cases unless some are named)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/x_window.sh
source "$here/../support/x_window.sh"
with_x=$here/../support/with_x.sh

# --- inside an X server: one case, its results left in the current directory -----------------
if [ "${1:-}" = --case ]; then
  name=$2 skyhop=$3

  # Waits up to $2 seconds for the game to end; records its exit code and how long it took.
  wait_for_end() {
    local game=$1 limit=$2 start
    start=$(date +%s%N)
    for _ in $(seq $((limit * 20))); do
      if ! kill -0 "$game" 2>/dev/null; then
        wait "$game"
        echo $? >rc
        echo $((($(date +%s%N) - start) / 1000000)) >ms
        return
      fi
      sleep 0.05
    done
    echo "still running" >rc
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null
  }
  # Waits up to 20 s for the window to show the ground bar's sand at (X, Y), which no other part
  # of the scene has; says in err what was not drawn.
  wait_until_drawn() {
    local window=$1 x=$2 y=$3 what=$4 rgb
    for _ in $(seq 100); do
      rgb=$(import -window "$window" -crop "1x1+$x+$y" -depth 8 rgb:- 2>/dev/null | od -An -tu1)
      # shellcheck disable=SC2086
      set -- $rgb
      [ $# -eq 3 ] && [ "$1" -gt $(($3 + 40)) ] && [ "$2" -gt $(($3 + 40)) ] && return 0
      sleep 0.2
    done
    echo "the window did not show $what" >>err
  }
  start_game() {
    "$skyhop" 2>err </dev/null &
    game=$!
    window=$(form1_window "$game")
    [ -n "$window" ] || { echo "no window appeared" >>err; }
  }

  case $name in
    server-terminated | server-killed-under-wm)
      start_game
      sleep 0.5
      if [ "$name" = server-terminated ]; then kill -TERM "$SKYHOP_XVFB_PID"
      else kill -KILL "$SKYHOP_XVFB_PID"; fi
      wait_for_end "$game" 5
      ;;
    compositor-gone)
      # The same through Qt's Wayland platform: weston, headless, killed under the game.
      unset DISPLAY
      # The compositor logs the requests it gets, and its kiosk shell has no client of its own:
      # every buffer attached is the game's. A second one is a repaint after the first tick, in
      # the event loop.
      WAYLAND_DEBUG=server weston --backend=headless-backend.so --shell=kiosk-shell.so \
        --socket=skyhop-hostile --no-config --idle-time=0 --width=800 --height=600 \
        >weston.log 2>&1 &
      compositor=$!
      for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/skyhop-hostile" ] && break; sleep 0.1; done
      WAYLAND_DISPLAY=skyhop-hostile QT_QPA_PLATFORM=wayland "$skyhop" 2>err </dev/null &
      game=$!
      attached() { [ "$(grep -cE 'wl_surface@[0-9]+\.attach\(wl_buffer@' weston.log)" -ge 2 ]; }
      for _ in $(seq 200); do attached && break; sleep 0.1; done
      attached || echo "the window was not drawn twice" >>err
      kill -TERM "$compositor"
      wait_for_end "$game" 5
      wait "$compositor" 2>/dev/null
      ;;
    window-killed)
      start_game
      sleep 0.5
      xdotool windowkill "$window"  # XKillClient on the window's client
      wait_for_end "$game" 5
      ;;
    eight-bit-screen)
      start_game
      sleep 2.5  # two ticks drawn, or not drawn, on a screen Qt cannot paint
      kill -0 "$game" 2>/dev/null && kill -TERM "$game"
      wait_for_end "$game" 3
      # Qt warns about every painter that cannot begin; the case judges only the program's words.
      grep -v '^QPainter::\|^QWidget::paintEngine' err >err.own; mv err.own err
      ;;
    no-memory-to-draw)
      # A platform theme chosen by the desktop (GTK's) brings threads of its own; the game is
      # judged with Qt's default one, as CI runs it. At a fractional display scale Qt's painter
      # takes part in drawing the window, and it is the one that hands large drawings to threads.
      unset QT_QPA_PLATFORMTHEME
      export QT_SCALE_FACTOR=1.5
      start_game
      # Measured once the scene is drawn, on the running program, so that the case means the same
      # on every machine: the address space it has then, and room for little more than the backing
      # store of a 4K screen (3840 x 2160 x 4 bytes), not for one of 8000 x 8000 (244 MiB). The
      # ground bar is the bottom 48 of the window's 720 rows.
      wait_until_drawn "$window" 10 700 "a first frame"
      footprint=$(sed -n 's/^VmSize:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$game/status")
      prlimit --pid "$game" --as=$((footprint * 1024 + 3840 * 2160 * 4 + (4 << 20))) ||
        echo "its address space (${footprint:-unknown} kB) could not be limited" >>err
      # A while at each size, ticks drawn or not drawn as memory allows; then a size that memory
      # allows again, whose whole frame must be what a whole repaint of the same scene gives,
      # and whose ground bar at row 490 must be drawn anew: at none of the sizes before was that
      # row part of it. Debian's own Python, which python3-xlib is installed for.
      /usr/bin/python3 "$here/../support/whole_frame.py" "$window" --sizes 3840x2160,8000x8000 \
        --back 400x500 >whole_frame.log 2>&1 ||
        echo "back at 400 x 500 the frame is not what a whole repaint gives:" \
          "$(tail -n 1 whole_frame.log)" >>err
      wait_until_drawn "$window" 10 490 "the scene again once memory allowed it"
      for task in "/proc/$game/task/"*; do
        [ "${task##*/}" = "$game" ] || cat "$task/comm" >>threads 2>/dev/null
      done
      kill -0 "$game" 2>/dev/null && kill -TERM "$game"
      wait_for_end "$game" 3
      # Qt says what it could not allocate and which painters could not begin.
      grep -v '^QPainter::\|^QWidget::paintEngine\|failed to mmap segment' err >err.own
      mv err.own err
      ;;
    stderr-unread)
      # A pipe whose only reader has closed: the first warning written to it raises SIGPIPE.
      # (The offscreen platform warns as the window is shown.)
      mkfifo pipe
      exec 4<>pipe 5>pipe
      exec 4<&-
      QT_QPA_PLATFORM=offscreen "$skyhop" 2>&5 </dev/null &
      game=$!
      exec 5>&-
      : >err
      sleep 1.5
      kill -0 "$game" 2>/dev/null && kill -TERM "$game"
      wait_for_end "$game" 3
      ;;
    SIGTERM | SIGINT | SIGHUP)
      start_game
      sleep 0.5
      kill -"${name#SIG}" "$game"
      wait_for_end "$game" 3
      xdotool search --name '^Form1$' >windows_left 2>/dev/null
      ;;
    no-font)
      mkdir fontconfig
      printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' \
        "$PWD/fontconfig/cache" >fontconfig/fonts.conf
      export FONTCONFIG_FILE=$PWD/fontconfig/fonts.conf
      start_game
      sleep 0.5
      kill -TERM "$game"
      wait_for_end "$game" 3
      ;;
  esac
  exit 0
fi

# --- the cases and what each wants --------------------------------------------------------------
skyhop=$(realpath "$1")
shift
only=" $* "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -c unlimited 2>/dev/null || true
core_pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo core)
# A pattern that pipes to a handler (systemd-coredump, apport) writes no file here: then only
# the exit status can tell.
if [[ $core_pattern == \|* ]]; then
  echo "note: core dumps go to '$core_pattern'; judging by the exit status alone"
fi
failures=0

# run_case NAME "with_x options" WANTED_CODE WANTED_LINES PATTERN
# PATTERN is an extended regular expression every line on standard error must match.
run_case() {
  local name=$1 options=$2 wanted_code=$3 wanted_lines=$4 pattern=$5
  [ "$only" = "  " ] || [[ $only == *" $name "* ]] || return 0
  local dir=$work/$name
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  (cd "$dir" && bash "$with_x" $options bash "$here/hostile_desktop.sh" --case "$name" "$skyhop") \
    >"$dir/log" 2>&1
  local rc lines problems=()
  rc=$(cat "$dir/rc" 2>/dev/null || echo "none")
  lines=$(wc -l <"$dir/err" 2>/dev/null || echo 0)
  [ "$rc" = "$wanted_code" ] || problems+=("exit code $rc, wanted $wanted_code")
  [ "$lines" -eq "$wanted_lines" ] || problems+=("$lines line(s) on stderr, wanted $wanted_lines")
  if [ "$lines" -gt 0 ] && grep -qvE "$pattern" "$dir/err"; then
    problems+=("a line on stderr is not as wanted")
  fi
  if [[ $rc =~ ^[0-9]+$ ]] && [ "$rc" -gt 128 ]; then
    problems+=("ended by signal $((rc - 128))")
  fi
  if compgen -G "$dir/core*" >/dev/null; then problems+=("a core file was written"); fi
  if [ -s "$dir/windows_left" ]; then problems+=("its window was still there"); fi
  # Besides its own, the threads the game needs: X's event reader, D-Bus (screen readers reach it
  # through it) and one helper that Qt hands the rows of large drawings to. Another one would
  # have been started on some machine and not on another, or while memory was short.
  if [ -f "$dir/threads" ]; then
    local unneeded
    unneeded=$(sort "$dir/threads" | uniq -c | awk '
      { count = $1; $1 = ""; name = substr($0, 2) }
      name !~ /^(QXcbEventQueue|QDBusConnection|Thread \(pooled\))$/ || count > 1 {
        printf "%s%d x %s", sep, count, name; sep = ", " }')
    [ -z "$unneeded" ] || problems+=("threads it does not need: $unneeded")
  fi
  local took=""
  [ -f "$dir/ms" ] && took=" in $(cat "$dir/ms") ms"
  local said=""
  [ "$lines" -gt 0 ] && said=", stderr: $(head -c 300 "$dir/err" | tr '\n' '|')"
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $name: exit code $rc$took, no core$said"
  else
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    sed -n '1,20s/^/  stderr | /p' "$dir/err" 2>/dev/null
    sed -n '1,20s/^/  log    | /p' "$dir/log"
    failures=$((failures + 1))
  fi
}

gone='^skyhop: the window system went away \(DISPLAY=:[0-9]+\)'
run_case server-terminated "" 1 1 "$gone"
run_case server-killed-under-wm "--wm" 1 1 "$gone"
run_case window-killed "--wm" 1 1 "$gone"
if command -v weston >/dev/null; then
  run_case compositor-gone "" 1 1 \
    '^skyhop: the window system went away \(WAYLAND_DISPLAY=skyhop-hostile, QT_QPA_PLATFORM=wayland\)'
else
  echo "skip compositor-gone: no weston (scripts/packages/desktop.txt installs it)"
fi
run_case eight-bit-screen "--depth 8" 0 0 "^$"
# The sanitizers' shadow memory does not fit in a limited address space. The build says whether it
# made the program with the address sanitizer; run by hand, the program's libraries tell.
case ${SKYHOP_ADDRESS_SANITIZER:-} in
  ON | OFF) asan=$SKYHOP_ADDRESS_SANITIZER ;;
  *) if output_has libasan ldd "$skyhop"; then asan=ON; else asan=OFF; fi ;;
esac
if [ "$asan" = ON ]; then
  echo "skip no-memory-to-draw: the address sanitizer needs more address space than it leaves"
else
  run_case no-memory-to-draw "" 0 0 "^$"
fi
run_case stderr-unread "" 0 0 "^$"
run_case SIGTERM "--wm" 0 0 "^$"
run_case SIGINT "--wm" 0 0 "^$"
run_case SIGHUP "--wm" 0 0 "^$"
run_case no-font "" 0 1 "^skyhop: no font with digits is installed"

if [ "$failures" -ne 0 ]; then
  echo "$failures hostile desktop case(s) failed"
  exit 1
fi
