#!/usr/bin/env bash
# Each list screen in the real window at 100, 10,000 and 100,000 invoices (see bench/screens_at_scale.mjs).
# Usage: bench/screens_at_scale.sh [build dir, default build/release] [sizes, default 100,10000,100000]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
export SIZES="${2:-100,10000,100000}"
export QUORVANE_EXE="$PWD/$build/quorvane"
export QUORVANE_CLI="$PWD/$build/quorvane-cli"
# The window is driven as in the end-to-end tests: WebKitWebDriver and selenium-webdriver from ui/e2e.
[ -d ui/e2e/node_modules ] || (cd ui/e2e && npm ci --no-audit --no-fund)
xvfb-run -a -s "-screen 0 1280x800x24" node bench/screens_at_scale.mjs
