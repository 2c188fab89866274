#!/usr/bin/env bash
# The Debian package installed for real: built from the release build, installed with apt (which
# resolves its dependencies), started as /usr/games/skyhop on a virtual X server, then purged. Needs
# root, as CI is; elsewhere it leaves the system alone and says SKIPPED, exiting with 77 so that
# scripts/test.sh lists it as skipped rather than passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/release
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: 50-desktop: not root, so the package was not installed (ctest's" \
    "desktop.package_unpacked checks it unpacked only)"
  exit 77
fi
# shellcheck source=/dev/null
source "$build/tests/desktop/package_test.env"
bash tests/support/with_x.sh --size 1024x768 -- \
  bash tests/desktop/package_test.sh installed "$build" "$desktop_id" "$version"
