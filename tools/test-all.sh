#!/usr/bin/env bash
# Installs, builds and runs every test: the core's tests under the sanitizers, then the interface's tests
# (with the command table checked against the one the core prints), then the end-to-end tests of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The spreadsheet package that writes the XLSX/XLS test files.
npm ci --prefix tools/fixtures --no-audit --no-fund
# The house format (clang-format for C++, Prettier for the interface); ui/node_modules comes first for Prettier.
(cd ui && npm ci --no-audit --no-fund)
bash tools/check-format.sh
# The build embeds the interface, so it builds ui/dist itself.
cmake --preset ci -DQUORVANE_BUILD_UI=ON
cmake --build --preset ci
ctest --preset ci
# Each reader under the fuzzer for a bounded time, with the sanitizers on; then the smoke run itself is checked:
# it must fail on each crash planted on purpose and pass with none.
bash tools/fuzz-smoke.sh 20
bash tools/fuzz-smoke.sh --self-test

cd ui
npm ci --no-audit --no-fund
npm run typecheck
./../build/ci/quorvane-cli --print-command-table > ../build/ci/command-table.json
QUORVANE_COMMAND_TABLE="$PWD/../build/ci/command-table.json" npm test
npm run build

# The real program under a private X display, driven by WebKitWebDriver.
cd e2e
npm ci --no-audit --no-fund
QUORVANE_EXE="$PWD/../../build/ci/quorvane" xvfb-run -a npm test
