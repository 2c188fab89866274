#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own: wine-run.sh PREFIX PROGRAM [ARGS...].
# This is the cross build's CMAKE_CROSSCOMPILING_EMULATOR, so CTest runs every test through it,
# several at a time, and test discovery reads what it prints (CMake drops the CR of each CR LF).
#
# - The prefix is made on first use, once: whoever holds the lock makes it while the others wait,
#   and it counts as made only when wineboot has finished (the marker is written after).
# - One wineserver is kept alive for a short while after its last program ends, so that the next
#   test starts in well under a second, not the three a fresh server and its services take. It
#   ends by itself (SKYHOP_WINE_LINGER seconds after the last program), or at once with
#   `WINEPREFIX=PREFIX wineserver -k`.
# - A program whose connection to that server is cut as it starts (Wine says "wine client
#   error"), because the server was ending by itself at that moment, is run once more, on a
#   server started afresh: seen once in a whole Windows stage on two busy cores, where a pause
#   between two programs outlasted the server's linger.
# - The program's output is passed on as it is (a Windows program's text-mode lines end in
#   CR LF), standard output and then standard error, once the program has ended (see below why).
# The exit code is the program's.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No .NET or HTML engine to offer downloading, and no menu entries or icons written into $HOME.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

mkdir -p "$(dirname "$prefix")"
# Nothing started under the lock may keep its descriptor (9>&-): a wineserver lingering with it
# would hold the lock for as long as it lingers.
{
  flock 9
  if [ ! -e "$prefix/.made" ]; then
    rm -rf "$prefix"
  fi
  mkdir -p "$prefix"
  # Exit code 2: a server is running already, which is what is wanted.
  wineserver -p"${SKYHOP_WINE_LINGER:-15}" </dev/null >/dev/null 2>&1 9>&- || true
  if [ ! -e "$prefix/.made" ]; then
    if ! wineboot --init </dev/null >"$prefix.log" 2>&1 9>&-; then
      echo "wine-run.sh: could not make the Wine prefix $prefix (wineboot's output:" \
        "$prefix.log)" >&2
      rm -rf "$prefix"
      exit 1
    fi
    touch "$prefix/.made"
  fi
} 9>"$prefix.lock"

# The program's output goes to files, which are printed when it has ended. Wine's server and the
# services it starts for the prefix take copies of the first program's standard handles and keep
# them for as long as they live: on a pipe (CTest's, or one to a filter), whoever reads it would
# wait for them rather than for the program.
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
set +e
wine "$@" >"$output/stdout" 2>"$output/stderr"
status=$?
if [ "$status" -ne 0 ] && grep -q '^wine client error:' "$output/stderr"; then
  echo "wine-run.sh: Wine's server went away as $1 started; running it again" >&2
  wineserver -p"${SKYHOP_WINE_LINGER:-15}" </dev/null >/dev/null 2>&1
  wine "$@" >"$output/stdout" 2>"$output/stderr"
  status=$?
fi
set -e
cat "$output/stdout"
cat "$output/stderr" >&2
exit "$status"
