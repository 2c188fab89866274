#!/usr/bin/env bash
# Makes a fresh Wine prefix in DIR for the end-to-end checks to copy: make_prefix.sh DIR.
# Whatever was in DIR goes first, so every run of the suite starts from a prefix that nothing
# has run in. Booted, its server ended (which saves its registry), then marked as booted.
set -euo pipefail
dir=$1
export WINEPREFIX=$dir WINEDEBUG=-all
# No .NET or HTML engine to offer downloading, and no menu entries or icons in $HOME.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

if [ -d "$dir" ]; then
  # A server left running in it by an interrupted run would write into the new one.
  wineserver -k 2>/dev/null || true
  rm -rf "$dir"
fi
mkdir -p "$(dirname "$dir")"
if ! wineboot --init </dev/null >"$dir.log" 2>&1; then
  echo "make_prefix.sh: wineboot --init failed; its output:" >&2
  cat "$dir.log" >&2
  rm -rf "$dir"
  exit 1
fi
wineserver -k
wineserver -w
touch "$dir/.booted"
echo "a fresh Wine prefix in $dir"
