#!/usr/bin/env bash
# The real program's command line: --help and --version answer on standard output and exit 0,
# any other argument is named on standard error with the usage after it and exits 2, and none of
# them starts the window system (each runs with no display at all: had the program gone on to
# Qt, it would have said that there is no display and exited 1). The manual page says what
# --help says.
# Usage: command_line_test.sh PROGRAM USAGE_TXT VERSION MANUAL_PAGE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$1 usage_file=$2 version=$3 manual=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
usage=$(cat "$usage_file")

# Runs the program with the given arguments and no display; sets code, out and err.
run() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$work/out" 2>"$work/err"
  code=$?
  set -e
  out=$(cat "$work/out") err=$(cat "$work/err")
}

run --help
[ "$code" = 0 ] || fail "--help exits $code"
[ "$out" = "$usage" ] || fail "--help prints '$out', not the usage"
[ -z "$err" ] || fail "--help writes to standard error: $err"

run --version
[ "$code" = 0 ] || fail "--version exits $code"
[ "$out" = "skyhop $version" ] || fail "--version prints '$out'"
[ -z "$err" ] || fail "--version writes to standard error: $err"

# Qt's own options among them: the program hands Qt no arguments.
for arguments in "--frobnicate" "-platform offscreen" "-style fusion" "-h" "--help extra" "x"; do
  # shellcheck disable=SC2086  # split into the arguments on purpose
  run $arguments
  read -r -a words <<<"$arguments"
  wrong=${words[0]}
  [ "$wrong" = --help ] && wrong=${words[1]}
  [ "$code" = 2 ] || fail "'$arguments' exits $code, not 2"
  [ -z "$out" ] || fail "'$arguments' writes to standard output: $out"
  [ "$(head -1 <<<"$err")" = "skyhop: unknown argument '$wrong'" ] ||
    fail "'$arguments': the first line on standard error is '$(head -1 <<<"$err")'"
  [ "$(tail -n +2 <<<"$err")" = "$usage" ] || fail "'$arguments': no usage after the first line"
done
# Windows' way of asking for help is no option here, and an argument is named as it was given.
for argument in "/?" "--hélp" "ゲーム"; do
  run "$argument"
  [ "$code" = 2 ] || fail "'$argument' exits $code, not 2"
  [ "$(head -1 <<<"$err")" = "skyhop: unknown argument '$argument'" ] ||
    fail "'$argument': the first line on standard error is '$(head -1 <<<"$err")'"
done

# An answer that cannot be written is a failure, exit code 1.
if [ -w /dev/full ]; then
  for option in --help --version; do
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" >/dev/full 2>/dev/null
    code=$?
    set -e
    [ "$code" = 1 ] || fail "$option into a full disk exits $code, not 1"
  done
else
  fail "no /dev/full to write into"
fi

# The manual page, as man shows it, has the usage's synopsis and each of its options with the
# same words; and man finds nothing wrong with it.
warnings=$(MANWIDTH=200 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about $manual: $warnings"
# Read as words: man sets a short option beside its text and a long one above it.
page=$(MANWIDTH=200 man --no-hyphenation --no-justification -l "$manual" 2>/dev/null | col -bx)
words() { tr -s ' \n' '  ' <<<"$1"; }
section() { sed -n "/^$1\$/,/^[A-Z]/p" <<<"$page"; }
synopsis=$(sed -n 's/^Usage: //p' <<<"$usage")
[[ "$(words "$(section SYNOPSIS)")" == *" $synopsis "* ]] ||
  fail "the manual page's synopsis is not '$synopsis'"
options=0
while read -r option text; do
  options=$((options + 1))
  [[ "$(words "$(section OPTIONS)")" == *" $option $text "* ]] ||
    fail "the manual page does not say '$option: $text'"
done < <(grep -E '^  -' <<<"$usage")
[ "$options" -ge 2 ] || fail "the usage lists $options options"

exit $((failures > 0))
