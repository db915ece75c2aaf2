#!/usr/bin/env bash
# Installs, builds and runs every test: the core's tests under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
