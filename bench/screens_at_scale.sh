#!/usr/bin/env bash
# The screens of a large company beside those of a company with 100 records of each kind, in the real window (see
# bench/screens_at_scale.mjs). Exits non-zero when a case could not be measured.
# Usage: bench/screens_at_scale.sh [build dir, default build/release] [runs per case, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
export RUNS="${2:-3}"
export QUORVANE_EXE="$PWD/$build/quorvane"
export QUORVANE_CLI="$PWD/$build/quorvane-cli"
# The window is driven as in the end-to-end tests: WebKitWebDriver and selenium-webdriver from ui/e2e.
[ -d ui/e2e/node_modules ] || (cd ui/e2e && npm ci --no-audit --no-fund)
xvfb-run -a -s "-screen 0 1280x800x24" node bench/screens_at_scale.mjs
