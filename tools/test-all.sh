#!/usr/bin/env bash
# Installs, builds and runs every test: the core's tests under the sanitizers, then the interface's tests
# (with the command table checked against the one the core prints).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci

cd ui
npm ci --no-audit --no-fund
npm run typecheck
./../build/ci/quorvane-cli --print-command-table > ../build/ci/command-table.json
QUORVANE_COMMAND_TABLE="$PWD/../build/ci/command-table.json" npm test
npm run build
