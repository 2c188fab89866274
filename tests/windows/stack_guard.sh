#!/usr/bin/env bash
# The stack protector with the program's own guard: stack_guard.sh CHECKER OBJDUMP EMULATOR...
# The guard is filled before main() (never zero) and differs from one start to the next; a
# buffer overrun ends the process with STATUS_STACK_BUFFER_OVERRUN before the overrun function
# returns; and nothing of the CryptoAPI is imported to fill it.
set -uo pipefail
checker=$1 objdump=$2
emulator=("${@:3}")
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

first=$("${emulator[@]}" "$checker" | tr -d '\r')
first_code=$?
second=$("${emulator[@]}" "$checker" | tr -d '\r')
guard_of() { sed -n 's/^guard \([0-9a-f]*\)$/\1/p' <<<"$1"; }
check "returns 0 without an overrun" test "$first_code" = 0
check "returns normally without an overrun" grep -qx returned <<<"$first"
check "the guard is filled before main ($(guard_of "$first"))" \
  test -n "$(guard_of "$first")" -a "$(guard_of "$first")" != 0000000000000000
check "another start, another guard ($(guard_of "$second"))" \
  test "$(guard_of "$first")" != "$(guard_of "$second")"

overrun=$("${emulator[@]}" "$checker" overrun | tr -d '\r')
code=$?
# Wine hands the Windows status on as the low byte of the exit code: 0xC0000409 gives 9.
check "an overrun ends the process with STATUS_STACK_BUFFER_OVERRUN (exit code $code)" \
  test "$code" = $((0xC0000409 & 0xff))
check "the overrun function never returns" test "$(grep -c '^returned$' <<<"$overrun")" = 0

imports=$("$objdump" -p "$checker")
check "imports nothing of the CryptoAPI" test "$(grep -c 'Crypt[A-Z]' <<<"$imports")" = 0
[ "$failures" -eq 0 ]
