#!/usr/bin/env bash
# Two clean builds of skyhop.exe, its debugging file and its installer package, one after the
# other in two build folders of other names and depths under build/reproducible, compared byte
# for byte (tests/windows/reproducible_build.sh). A stage of its own rather than a test of the
# Windows suite: it takes as long as two builds take on this machine, with all its cores, however
# busy it is, with no time limit to outrun.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tests/windows/reproducible_build.sh "$PWD" "$PWD/build/reproducible" \
  "$PWD/cmake/mingw-w64-x86_64.cmake"
