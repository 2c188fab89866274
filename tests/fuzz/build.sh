#!/usr/bin/env bash
# Builds the fuzz target for the integer text conversions with clang's libFuzzer and the address
# and undefined-behaviour sanitizers, outside the CMake build (which uses g++).
# Usage: tests/fuzz/build.sh [output-binary]   (default build/fuzz/rtl_fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-build/fuzz/rtl_fuzz}
mkdir -p "$(dirname "$out")"
clang=$(command -v clang++-14 || command -v clang++)
"$clang" -std=c++20 -g -O1 -Wall -Wextra -Wpedantic \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -Iplatform platform/rtl.cpp tests/fuzz/rtl_fuzz.cpp -o "$out"
