#!/usr/bin/env bash
# The browser build: the page built by the web presets with Emscripten, the model suite and the
# web shell's own tests compiled to WebAssembly and run under node, and the page itself in
# Debian's headless Chromium (tests/web, with the puppeteer-core that its lockfile pins, installed
# by npm ci into tests/web/node_modules). The suite starts and stops its own server and browser.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cmake --workflow --preset web
