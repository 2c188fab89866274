#!/usr/bin/env bash
# The suites that run under the address, undefined-behaviour and leak sanitizers (the asan presets:
# model, window and robustness, which starts the real program without a display, closes it
# mid-burst on a virtual X server and puts it on a hostile desktop). The first report stops the run
# and fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan >/dev/null
cmake --build --preset asan

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/robustness/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --preset asan
