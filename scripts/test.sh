#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the CTest suite of the release build, then every
# further stage in scripts/ci.d/ in name order (each one exits non-zero when it fails).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --preset release
for stage in scripts/ci.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== ${stage##*/}"
  bash "$stage"
done
