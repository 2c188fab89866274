#!/usr/bin/env bash
# Debian's own checker on the package that cpack makes from the release build: any error or
# warning fails the stage (informational tags are shown, and do not). The package carries no
# overrides; should one ever be needed, it goes into usr/share/lintian/overrides/skyhop with its
# reason in a comment above it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/skyhop_*.deb)
[ -f "$deb" ] || { echo "55-lintian: cpack made no skyhop_*.deb" >&2; exit 1; }
echo "55-lintian: lintian $(lintian --print-version) on ${deb##*/}"
# Root is warned about but changes nothing for a package that is only read.
lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "55-lintian: no errors, no warnings"
