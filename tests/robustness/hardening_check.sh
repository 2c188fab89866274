#!/usr/bin/env bash
# Reads a built program and checks the hardening a release build promises: a position-independent
# executable, full RELRO (a read-only relocation segment and immediate binding), a stack that is
# not executable, the stack protector and fortified C library calls in use; and, from the
# compilation database, that the hardening flags reached every translation unit.
# Usage: hardening_check.sh path/to/program [compile_commands.json]
set -uo pipefail
program=$1
commands=${2:-}
failures=0

check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

header=$(readelf -hW "$program")
dynamic=$(readelf -dW "$program")
segments=$(readelf -lW "$program")
symbols=$(readelf --dyn-syms -W "$program")

check "ELF type DYN" grep -Eq 'Type: +DYN' <<<"$header"
check "PIE flag in FLAGS_1" grep -Eq 'FLAGS_1\).*Flags:.* PIE' <<<"$dynamic"
check "GNU_RELRO segment" grep -Eq '^ +GNU_RELRO ' <<<"$segments"
check "immediate binding (BIND_NOW or FLAGS_1 NOW)" \
  grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|FLAGS_1\).*Flags:.* NOW' <<<"$dynamic"
check "no text relocations" bash -c '! grep -q TEXTREL <<<"$1"' _ "$dynamic"
check "GNU_STACK present and not executable" \
  grep -Eq '^ +GNU_STACK +(0x[0-9a-f]+ +){5}RW +0x' <<<"$segments"
check "__stack_chk_fail referenced" grep -Eq ' __stack_chk_fail(@|$)' <<<"$symbols"
check "a fortified __*_chk call referenced" grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols"
# With fortification on, glibc turns every direct call of these into its checked form. (Their
# v-forms may still show: libstdc++'s std::to_string(double) passes vsnprintf by address, which
# no fortification can check.)
check "no unchecked printf-family call" \
  bash -c '! grep -Eq " (printf|fprintf|sprintf|snprintf)(@|$)" <<<"$1"' _ "$symbols"
echo "     fortified calls: $(grep -Eo ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" | tr -d '@' | sort -u | tr -d ' ' | tr '\n' ' ')"

if [ -n "$commands" ]; then
  compiles=$(grep -E '^ *"command":' "$commands")
  total=$(grep -c . <<<"$compiles")
  for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 '-O[123s]' '-fPI[CE]'; do
    check "$flag in all $total compile commands" \
      bash -c '! grep -Ev -- " $2( |$)" <<<"$1"' _ "$compiles" "$flag"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures hardening check(s) failed for $program"
  exit 1
fi
