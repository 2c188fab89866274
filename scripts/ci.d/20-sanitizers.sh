#!/usr/bin/env bash
# The model and window suites, the soak, the floods and storms, and the real program (started
# without a display, closed mid-burst on a virtual X server, on a hostile desktop, and at display
# scales below 1), all built with the address, undefined-behaviour and leak sanitizers. The first
# report stops the run and fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan >/dev/null
cmake --build --preset asan

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/robustness/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for suite in tests/model_tests tests/window_tests tests/robustness/soak_tests \
    tests/robustness/robustness_window_tests; do
  echo "-- ${suite##*/} (sanitizers)"
  QT_QPA_PLATFORM=offscreen "build/asan/$suite" --gtest_brief=1
done
echo "-- startup without a display (sanitizers)"
bash tests/robustness/startup_test.sh build/asan/app/skyhop
echo "-- closing mid-burst (sanitizers)"
bash tests/robustness/x_session.sh 71 bash tests/robustness/close_in_burst.sh build/asan/app/skyhop
echo "-- a hostile desktop (sanitizers)"
bash tests/robustness/hostile_desktop.sh build/asan/app/skyhop
echo "-- display scales below 1 and around it (sanitizers)"
cmake --build build/asan --target scaled_window_tests scale_screen_tests
for scale in 0.5 0.99 1.01; do
  QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=offscreen build/asan/tests/desktop/scaled_window_tests \
    --gtest_brief=1
done
bash tests/support/with_x.sh build/asan/tests/e2e/scale_screen_tests --gtest_brief=1
