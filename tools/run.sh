#!/usr/bin/env bash
# Installs, builds (release) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/quorvane "$@"
