#!/usr/bin/env bash
# The Windows program: skyhop.exe and the suites that need no Qt, cross-built with mingw-w64 (the
# windows presets), the tests run under Wine in a prefix of the build's own
# (build/windows/wineprefix, made on the first run), and the built program read back. Wine's
# server for that prefix is ended afterwards, so the stage leaves nothing running.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
status=0
ctest --preset windows || status=$?
WINEPREFIX=$PWD/build/windows/wineprefix wineserver -k 2>/dev/null || true
exit "$status"
