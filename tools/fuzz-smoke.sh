#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded time. Fails on the first crash, leak, sanitizer report or time-out; the input that
# caused it is left in build/fuzz/findings/.
#   tools/fuzz-smoke.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-20}}"
build=build/fuzz

command -v clang++ >/dev/null || { echo "fuzz-smoke: clang++ is missing (Debian: clang libclang-rt-14-dev)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_FUZZ=ON \
    -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

seeds="$build/seeds"
rm -rf "$seeds" "$build/corpus"
mkdir -p "$seeds/xml" "$seeds/csv" "$seeds/sheets" "$build/findings"
cp fuzz/seeds/*.xml "$seeds/xml/"
cp fuzz/seeds/*.csv "$seeds/csv/"
cp fuzz/regressions/*.xls "$seeds/sheets/"
# The official examples, where they are kept beside the repository.
if [ -d ../shared/judges/examples ]; then
    find ../shared/judges/examples -type f -size -200k -exec cp {} "$seeds/xml/" \; 2>/dev/null || true
fi
# Workbooks written by SheetJS, where it is installed (npm ci --prefix tools/fixtures).
if [ -d tools/fixtures/node_modules/xlsx ] && command -v node >/dev/null; then
    node tools/fixtures/make-sheets.mjs "$seeds/sheets" >/dev/null
fi

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run() {
    local name="$1" seed_dir="$2"; shift 2
    local corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    echo "fuzz-smoke: $name for ${seconds}s"
    # The first folder collects new inputs; the seeds are only read.
    "$build/fuzz/fuzz_$name" "$corpus" "$seed_dir" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$@" \
        > "$build/$name.log" 2>&1 || { tail -60 "$build/$name.log" >&2; echo "fuzz-smoke: $name FAILED" >&2; return 1; }
    grep -E "stat::number_of_executed_units|cov:" "$build/$name.log" | tail -2
}

run ubl_summary "$seeds/xml" -dict=fuzz/xml.dict
run invoice_html "$seeds/xml" -dict=fuzz/xml.dict
run ubl_import "$seeds/xml" -dict=fuzz/xml.dict
run csv "$seeds/csv"
run xlsx "$seeds/sheets"
run xls "$seeds/sheets"
echo "fuzz-smoke: 6 passed, 0 failed"
