#!/usr/bin/env bash
# The C++ sources against the root .clang-format and .clang-tidy: fails on a file that clang-format
# would change, and on any clang-tidy warning. Which files is not kept here: clang-format checks
# every C++ file git knows of or would add (tracked, or new and not ignored), clang-tidy every
# source of the repository that the release build compiles (its compile_commands.json), with the
# project's headers through them. The Windows and browser shells' sources compile only in their
# cross builds, so clang-format alone reads those.
#
#   bash scripts/ci.d/10-lint.sh              # after bash scripts/build.sh
#   bash scripts/ci.d/10-lint.sh FILE...      # only these files (clang-tidy: those it compiles)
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

if [ ! -f "$build/compile_commands.json" ]; then
  bash scripts/build.sh
fi
# The repository's own translation units, not those the build generates under build/.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$PWD" <<'EOF'
import json, os, sys
root = os.path.realpath(sys.argv[2])
build = os.path.realpath(os.path.dirname(sys.argv[1]))
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root + os.sep) and not path.startswith(build + os.sep):
        print(os.path.relpath(path, root))
EOF
)
if [ $# -gt 0 ]; then
  mapfile -t units < <(printf '%s\n' "${units[@]}" | grep -x -F -f <(printf '%s\n' "$@"))
else
  mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u)
fi
status=0
echo "lint: clang-tidy over ${#units[@]} translation units"
if [ ${#units[@]} -eq 0 ]; then
  echo "lint: clean"
  exit 0
fi
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# One process a core, each unit's report in a file of its own, printed once all are done.
if ! printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -I{} sh -c \
    'clang-tidy -p "$1" --quiet --warnings-as-errors="*" "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1' \
    sh "$build" {} "$reports"; then
  status=1
fi
cat "$reports"/*.log | grep -v -E \
  '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' ||
  true
if [ "$status" -ne 0 ]; then
  echo "lint: FAILED" >&2
  exit 1
fi
echo "lint: clean"
