#!/usr/bin/env bash
# Builds the page (the web presets) and serves build/web on 127.0.0.1, on a port free at the time
# (PORT=8000 chooses one), printing the address to open. Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web --target skyhop_page
exec node scripts/web/serve.mjs build/web
