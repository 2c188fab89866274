#!/usr/bin/env bash
# Two clean builds of the same sources, in two build folders of other names and depths, make the
# same skyhop.exe, skyhop.exe.debug and installer package, byte for byte: anyone can check that a
# published program is the one its commit builds.
#   reproducible_build.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE
# Each build goes only as far as the package (no tests), with as many jobs as the cores it may use;
# WORK_DIR is emptied first and removed afterwards. Run by the CI stage
# scripts/ci.d/42-reproducible.sh.
set -uo pipefail
source_dir=$1 work=$2 toolchain=$3
failures=0

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

build() {
  local dir=$1
  cmake -S "$source_dir" -B "$dir" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >"$dir.log" 2>&1 &&
    cmake --build "$dir" --target skyhop_msi --parallel "$(nproc)" >>"$dir.log" 2>&1
}

# One after the other, so that anything of the time that gets in (a time stamp to the second)
# differs between them.
first=$work/one
second=$work/a-second-build-folder/deeper
mkdir -p "$(dirname "$second")"
for dir in "$first" "$second"; do
  if ! build "$dir"; then
    echo "FAIL the build in $dir failed; its log:"
    tail -20 "$dir.log"
    exit 1
  fi
done

for file in app/skyhop.exe app/skyhop.exe.debug skyhop-*-x64.msi; do
  # shellcheck disable=SC2206  # the package's name is a pattern
  a=($first/$file) b=($second/$file)
  if [ ! -f "${a[0]}" ] || [ ! -f "${b[0]}" ]; then
    echo "FAIL $file: not made by both builds"
    failures=$((failures + 1))
  elif cmp -s "${a[0]}" "${b[0]}"; then
    echo "ok   ${a[0]#"$first"/}: the same in both builds ($(stat -c %s "${a[0]}") bytes)"
  else
    echo "FAIL $file: the builds differ in $(cmp -l "${a[0]}" "${b[0]}" | wc -l) bytes"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
