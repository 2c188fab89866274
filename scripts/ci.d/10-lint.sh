#!/usr/bin/env bash
# The C++ sources against the root .clang-format and .clang-tidy: fails on a file that clang-format
# would change, and on any clang-tidy warning. Which files is not kept here: clang-format checks
# every C++ file git knows of or would add (tracked, or new and not ignored), clang-tidy every
# source of the repository that a build compiles (its compile_commands.json), with the project's
# headers through them: the release build's, then the Windows and browser builds' (configured and
# built here as their own stages build them), each for its own target, so that the Win32 and web
# shells' sources, and what compiles differently there, are read too.
#
#   bash scripts/ci.d/10-lint.sh              # after bash scripts/build.sh
#   bash scripts/ci.d/10-lint.sh FILE...      # only these files (clang-tidy: where a build compiles them)
#   bash scripts/ci.d/10-lint.sh --fix        # rewrites the drifting files with clang-format
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build/release}

fix=false
if [ "${1:-}" = --fix ]; then
  fix=true
  shift
fi
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.cc' '*.h' '*.hpp' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ $# -gt 0 ]; then
  sources=("$@")
fi
if $fix; then
  clang-format -i "${sources[@]}"
  exit 0
fi

echo "lint: clang-format over ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "lint: FAILED: the files above drift from .clang-format" \
    "(bash scripts/ci.d/10-lint.sh --fix)" >&2
  exit 1
fi

only=("$@")
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0

# clang-tidy over one build's translation units that are the repository's own (not those the
# build generates under build/), with the options that build's target needs: one process a core,
# each unit's report in a file of its own, printed once all are done.
tidy() {
  local build=$1
  shift
  local units
  mapfile -t units < <(python3 - "$build/compile_commands.json" "$PWD" <<'EOF'
import json, os, sys
root = os.path.realpath(sys.argv[2])
build = os.path.realpath(os.path.dirname(sys.argv[1]))
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if (path.endswith((".cpp", ".cc")) and path.startswith(root + os.sep)
            and not path.startswith(build + os.sep)):
        print(os.path.relpath(path, root))
EOF
  )
  if [ ${#only[@]} -gt 0 ]; then
    mapfile -t units < <(printf '%s\n' "${units[@]}" | grep -x -F -f <(printf '%s\n' "${only[@]}") || true)
  else
    mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u)
  fi
  echo "lint: clang-tidy over ${#units[@]} translation units of $build"
  [ ${#units[@]} -gt 0 ] || return 0
  rm -f "$reports"/*.log
  local failed=0
  printf '%s\n' "${units[@]}" |
    xargs -P "$(nproc)" -I{} sh -c \
      'b=$1 r=$2 u=$3; shift 3; clang-tidy -p "$b" --quiet --warnings-as-errors="*" "$@" "$u" >"$r/$(echo "$u" | tr / _).log" 2>&1' \
      sh "$build" "$reports" {} "$@" || failed=1
  cat "$reports"/*.log | grep -v -E \
    '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' ||
    true
  if [ "$failed" -ne 0 ]; then status=1; fi
}

# A build whose lines are not worth reading unless it fails: then they are all printed.
build_quietly() {
  if ! "$@" >"$reports/build.log" 2>&1; then
    cat "$reports/build.log"
    echo "lint: FAILED: $* (above)" >&2
    exit 1
  fi
}

if [ ! -f "$build/compile_commands.json" ]; then
  bash scripts/build.sh
fi
tidy "$build"

# The Windows build: its compile commands name mingw-w64's g++, from which clang takes the target;
# clang is told where that g++ keeps its C++ library (not its intrinsics' headers: clang has its
# own). The Win32 API hands pointers and handles through integers (LPARAM, GWLP_USERDATA, a C
# run-time descriptor's handle), so casting them back is how it is used, not a lost optimisation.
build_quietly cmake --preset windows
build_quietly cmake --build --preset windows -j2
windows_library=()
while read -r dir; do
  case $dir in */include/c++*) windows_library+=("--extra-arg=-isystem$dir") ;; esac
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ - -v </dev/null 2>&1 |
  sed -n '/#include <...> search starts here:/,/End of search list./p')
tidy build/windows --checks=-performance-no-int-to-ptr "${windows_library[@]}"

# The browser build: its compile commands name em++, so clang is given the target and the system
# root em++ gives its own clang (less the LLVM back-end options only that clang knows). For this
# target clang-tidy 14 takes every global the headers declare extern for one initialised there
# at run time (Form1 too, which is a constant nullptr): that check is left to the other builds.
build_quietly cmake --preset web
build_quietly cmake --build --preset web
web_target=()
skip=false
for flag in $(em++ --cflags); do
  if $skip; then
    skip=false
  elif [ "$flag" = -mllvm ]; then
    skip=true
  else
    web_target+=("--extra-arg-before=$flag")
  fi
done
tidy build/wasm --checks=-bugprone-dynamic-static-initializers "${web_target[@]}"

if [ "$status" -ne 0 ]; then
  echo "lint: FAILED" >&2
  exit 1
fi
echo "lint: clean"
