#!/usr/bin/env bash
# The release program on a virtual X server with a window manager, its window closed in the
# middle of bursts of keys, clicks and resizes: it must end at once with exit code 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tests/robustness/x_session.sh 71 bash tests/robustness/close_in_burst.sh build/release/app/skyhop
