# What the installer's tests share; sourced by installer_*.sh, which set -uo pipefail.
#
# check WHAT COMMAND...  runs the command and reports ok, or FAIL with what it printed; finish
# ends the test.
# A Wine prefix of the test's own, fresh, with its server kept alive until the test ends (a start
# then takes a fraction of a second, not the seconds a new server and its services take), ended
# and removed on exit with everything that ran in it.

failures=0
check() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then
    echo "ok   $what"
  else
    echo "FAIL $what"
    [ -z "$output" ] || head -n 20 <<<"$output" | sed 's/^/       /'
    failures=$((failures + 1))
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# Stops the test at once: what follows depends on it.
require() {
  local before=$failures
  check "$@"
  if [ "$failures" -ne "$before" ]; then
    echo "(the checks after this one need it: stopping)"
    finish
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/skyhop-installer.XXXXXX")
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

new_wine_prefix() {
  export WINEPREFIX=$work/prefix WINEDEBUG=-all
  # No .NET or HTML engine to offer downloading, and no menu entries or icons written into $HOME.
  export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  if ! wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
    echo "FAIL could not make a Wine prefix:"
    cat "$work/wineboot.log"
    exit 1
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
}

# Runs a Windows program to its end with its output in files (Wine's services keep copies of the
# first program's standard handles, so a pipe would stay open after it) and the exit code kept in
# $status; the output is shown when the code is not 0.
status=0
wine_run() {
  wine "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "     wine $* exited with $status:"
    cat "$work/out" "$work/err" | tr -d '\r' | sed 's/^/       /'
  fi
}

# drive_c's files and folders, one path a line relative to it, sorted; less the precompiled
# setup files (windows/inf/*.pnf) that Wine's own device setup writes whenever it first reads one
# of its .inf files, which it did during an installation in one of six runs (input.pnf).
drive_c_listing() {
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 ! -path './windows/inf/*.pnf' | LC_ALL=C sort)
}

# A Windows path in the prefix as the host's path ("C:\a\b" -> $WINEPREFIX/drive_c/a/b).
host_path() {
  local path=${1#[Cc]:\\}
  printf '%s/drive_c/%s\n' "$WINEPREFIX" "${path//\\//}"
}

# The entries of the list of installed programs (the 64-bit uninstall key, where a 64-bit package
# is registered) whose DisplayName is $1: one line each, "key|DisplayName|DisplayVersion|Publisher|
# DisplayIcon|UninstallString", key being the last part of the registry key (the product code).
uninstall_entries() {
  local listing
  listing=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
    </dev/null 2>/dev/null | tr -d '\r') || return 1
  awk -v name="$1" '
    function flush() {
      if (key != "" && value["DisplayName"] == name)
        printf "%s|%s|%s|%s|%s|%s\n", key, value["DisplayName"], value["DisplayVersion"],
               value["Publisher"], value["DisplayIcon"], value["UninstallString"]
      delete value
    }
    /^HKEY_/ { flush(); key = $0; sub(/^.*\\/, "", key); next }
    /^    [^ ]/ {
      line = $0; sub(/^    /, "", line)
      field = line; sub(/    .*$/, "", field)
      data = line; sub(/^[^ ]+    REG_[A-Z_]+    /, "", data)
      if (data == line) data = ""
      value[field] = data
    }
    END { flush() }
  ' <<<"$listing"
}

# The same once the registry answers with an entry of that name, waiting up to 10 s for it: right
# after a refused install, one query under Wine listed none (in a run on two loaded cores) though
# the entry was there for the uninstall that followed. Prints what the last query found.
uninstall_entries_once_listed() {
  local entries="" tries
  for tries in $(seq 20); do
    entries=$(uninstall_entries "$1") && [ -n "$entries" ] && break
    sleep 0.5
  done
  printf '%s' "$entries"
}

# The fixed file version (VS_FIXEDFILEINFO) of a Windows program, read from its bytes: "a.b.c.d".
file_version() {
  local offsets offset words
  offsets=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | cut -d: -f1) || return 1
  # One version resource, one signature; any other count and the reading would be a guess.
  [ "$(wc -l <<<"$offsets")" -eq 1 ] || return 1
  offset=$offsets
  # dwFileVersionMS then LS, each a 32-bit little-endian word: minor, major, revision, build.
  read -r -a words < <(od -An -tu2 -j $((offset + 8)) -N8 "$1")
  [ "${#words[@]}" -eq 4 ] || return 1
  echo "${words[1]}.${words[0]}.${words[3]}.${words[2]}"
}

# Windows Installer's packed form of a product code, under which it keeps its own records of the
# product: each of the first three groups reversed, each byte of the last two nibble-swapped.
packed_code() {
  local hex=${1//[\{\}-]/} out= i
  for ((i = 7; i >= 0; i--)); do out+=${hex:i:1}; done
  for ((i = 11; i >= 8; i--)); do out+=${hex:i:1}; done
  for ((i = 15; i >= 12; i--)); do out+=${hex:i:1}; done
  for ((i = 16; i < 32; i += 2)); do out+=${hex:i+1:1}${hex:i:1}; done
  echo "$out"
}

# Succeeds when the prefix's registry mentions none of the given strings (case-insensitive), and
# prints the lines that do otherwise. The registry is read from its files, which the server
# writes when it ends; a new one is started for what follows.
registry_free_of() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # The files escape each backslash with another.
  printf '%s\n' "$@" | sed 's/\\/\\\\/g' >"$work/patterns"
  local found=0
  grep -Fin -f "$work/patterns" "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg || found=$?
  wineserver -p </dev/null >/dev/null 2>&1 || true
  # grep: 1 is "no line matched"; 0 found some, 2 could not read.
  [ "$found" -eq 1 ]
}
