#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the CTest suite of the release build, then every
# further stage in scripts/ci.d/ in name order (each one exits non-zero when it fails, or with 77
# when it could not run here and skipped itself: such a stage is listed at the end, not passed).
set -euo pipefail
cd "$(dirname "$0")/.."
# How long each stage took, for comparing machines (docs/TESTING.md).
began=$SECONDS
took() { echo "-- $1: $((SECONDS - began)) s"; began=$SECONDS; }
bash scripts/build.sh
took build
ctest --preset release
took "ctest --preset release"
skipped=()
for stage in scripts/ci.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== ${stage##*/}"
  code=0
  bash "$stage" || code=$?
  if [ "$code" -eq 77 ]; then
    skipped+=("${stage##*/}")
  elif [ "$code" -ne 0 ]; then
    exit "$code"
  fi
  took "${stage##*/}"
done
if [ ${#skipped[@]} -gt 0 ]; then
  echo "SKIPPED, not checked here: ${skipped[*]}"
fi
