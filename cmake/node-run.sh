#!/usr/bin/env bash
# Runs a program that Emscripten built (PROGRAM.js beside its .wasm) under node: node-run.sh
# PROGRAM.js [ARGS...]. The exit code is the program's.
#
# Emscripten 3.1.6's output predates node's own fetch(), which it mistakes for a browser's and
# uses to load its .wasm from a file path; without fetch it reads the file as node should.
set -euo pipefail
exec "${NODE:-node}" --no-experimental-fetch "$@"
