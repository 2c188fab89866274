#!/usr/bin/env bash
# Fuzzes StrToInt and IntToStr for 30 s with libFuzzer under the address and undefined-behaviour
# sanitizers (built by the fuzz presets), starting from the committed corpus (tests/fuzz/corpus,
# read only; new finds go to build/fuzz/corpus). A failing input is kept as build/fuzz/crash-* and fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzzer=build/fuzz/tests/fuzz/rtl_fuzz
mkdir -p build/fuzz/corpus
log=build/fuzz/last-run.log
if ! "$fuzzer" -max_total_time="${SKYHOP_FUZZ_SECONDS:-30}" -max_len=128 \
    -dict=tests/fuzz/rtl.dict -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    build/fuzz/corpus tests/fuzz/corpus >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "fuzz: failed; the input is in build/fuzz/ (rerun with $fuzzer FILE)"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz: StrToInt/IntToStr: ${runs} inputs in ${SKYHOP_FUZZ_SECONDS:-30} s, no failure"
[ "${runs:-0}" -gt 0 ]
