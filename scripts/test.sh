#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the CTest suite of the release build, then every
# further stage in scripts/ci.d/ in name order (each one exits non-zero when it fails).
set -euo pipefail
cd "$(dirname "$0")/.."
# How long each stage took, for comparing machines (docs/TESTING.md).
began=$SECONDS
took() { echo "-- $1: $((SECONDS - began)) s"; began=$SECONDS; }
bash scripts/build.sh
took build
ctest --preset release
took "ctest --preset release"
for stage in scripts/ci.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== ${stage##*/}"
  bash "$stage"
  took "${stage##*/}"
done
