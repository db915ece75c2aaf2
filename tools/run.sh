#!/usr/bin/env bash
# Installs, builds (release, with the interface it embeds) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release -DQUORVANE_BUILD_UI=ON
cmake --build --preset release
exec ./build/release/quorvane "$@"
