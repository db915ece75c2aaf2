#!/usr/bin/env bash
# Fails when a tracked C++ or interface source is not in the house format; `--fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' ':!fuzz/regressions')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    (cd ui && npx prettier --write . >/dev/null)
    exit 0
fi
clang-format --dry-run -Werror "${sources[@]}"
(cd ui && npx prettier --check . >/dev/null) || { echo "ui: run 'bash tools/check-format.sh --fix'" >&2; exit 1; }
echo "format: clean"
