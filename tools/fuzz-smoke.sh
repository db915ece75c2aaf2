#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded time. A target fails when libFuzzer stops on a crash, leak, sanitizer report or time-out, and
# also when it leaves any finding behind: a crash file written by a process it forked while the run itself went on.
# The inputs are kept in build/fuzz/findings/.
#
# The XLS reader runs FreeXL in a forked child. FreeXL reads out of bounds on some damaged workbooks; the child's
# isolation contains that, and its report goes to a file of its own (fuzz/child_reports.hpp). A report is counted
# as contained (and kept in build/fuzz/contained/) only when the fault begins inside FreeXL and FreeXL was entered
# through the reader's checked calls (XlsCalls in src/services/import/spreadsheet/xls_reader.cpp), which stop
# the process before any call with an input that is not valid: the library failed on a workbook, not on a bad
# call of ours. Any other report of a child (our code faulting, or FreeXL called from elsewhere or with a bad
# input) is a finding and fails the run. The sorting reads function names, so llvm-symbolizer is needed.
#
#   tools/fuzz-smoke.sh [seconds per target, default 20]
#   tools/fuzz-smoke.sh --self-test    plants a crash each way above, and a bad call into FreeXL, and checks
#                                      that each one fails the run
set -euo pipefail
cd "$(dirname "$0")/.."
self_test=0
if [ "${1:-}" = "--self-test" ]; then
    self_test=1
    shift
fi
seconds="${1:-${FUZZ_SECONDS:-20}}"
build=build/fuzz

command -v clang++ >/dev/null || { echo "fuzz-smoke: clang++ is missing (Debian: clang libclang-rt-14-dev)" >&2; exit 1; }
command -v llvm-symbolizer >/dev/null || { echo "fuzz-smoke: llvm-symbolizer is missing (Debian: llvm)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_FUZZ=ON \
    -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

seeds="$build/seeds"
rm -rf "$seeds" "$build/corpus" "$build/findings" "$build/child-reports" "$build/contained"
mkdir -p "$seeds/xml" "$seeds/csv" "$seeds/sheets" "$seeds/planted" "$build/findings" "$build/child-reports" \
    "$build/contained"
cp fuzz/seeds/*.xml "$seeds/xml/"
cp fuzz/seeds/*.csv "$seeds/csv/"
cp fuzz/seeds/sheets/* "$seeds/sheets/"
cp fuzz/regressions/*.xls "$seeds/sheets/"
printf 'PLANT' > "$seeds/planted/plant"
# The official examples, where they are kept beside the repository.
if [ -d ../shared/judges/examples ]; then
    find ../shared/judges/examples -type f -size -200k -exec cp {} "$seeds/xml/" \; 2>/dev/null || true
fi
# Workbooks written by SheetJS, where it is installed (npm ci --prefix tools/fixtures).
if [ -d tools/fixtures/node_modules/xlsx ] && command -v node >/dev/null; then
    node tools/fixtures/make-sheets.mjs "$seeds/sheets" >/dev/null
fi

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# A report of undefined behaviour carries its stack, so that a child's report can be sorted.
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# The frames of a sanitizer report's first stack (the fault's; later ones tell where memory was allocated or
# freed) that lie outside the sanitizer runtime and the C library, innermost first.
fault_frames() {
    awk '/^[[:space:]]*#[0-9]+ / { if ($1 == "#0" && seen) exit; seen = 1; print; next } seen { exit }' "$1" |
        grep -vE 'compiler-rt|libsanitizer|libclang_rt|__interceptor_|__asan|__ubsan|__sanitizer|/libc\.so|/libc-|/ld-linux' ||
        true
}

# A report of FreeXL's own: its fault begins inside FreeXL, and the first frame outside FreeXL is one of the
# reader's checked calls into it.
contained_in_freexl() {
    local frames
    frames="$(fault_frames "$1")"
    [[ "$(head -1 <<<"$frames")" == *libfreexl.so* ]] || return 1
    [[ "$(grep -v 'libfreexl\.so' <<<"$frames" | head -1)" == *XlsCalls::* ]]
}

run() {
    local name="$1" seed_dir="$2"; shift 2
    local corpus="$build/corpus/$name" log="$build/$name.log" reports="$build/child-reports/$name"
    mkdir -p "$corpus"
    echo "fuzz-smoke: $name for ${seconds}s"
    # The first folder collects new inputs; the seeds are only read.
    if ! QUORVANE_FUZZ_CHILD_REPORTS="$reports" "$build/fuzz/fuzz_$name" "$corpus" "$seed_dir" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" "$@" > "$log" 2>&1; then
        tail -60 "$log" >&2
        echo "fuzz-smoke: $name FAILED" >&2
        return 1
    fi

    local contained=0 report
    local ours=()
    for report in "$reports".*; do
        [ -e "$report" ] || continue
        if contained_in_freexl "$report"; then
            contained=$((contained + 1))
            mv "$report" "$build/contained/"
        else
            ours+=("$report")
        fi
    done
    local left=()
    for report in "$build/findings/$name-"*; do
        [ -e "$report" ] && left+=("$report")
    done
    if [ "${#ours[@]}" -gt 0 ] || [ "${#left[@]}" -gt 0 ]; then
        for report in "${ours[@]}"; do
            echo "fuzz-smoke: $name: a child process reported a fault that is not FreeXL's own ($report):" >&2
            head -40 "$report" >&2
        done
        for report in "${left[@]}"; do echo "fuzz-smoke: $name left a finding: $report" >&2; done
        echo "fuzz-smoke: $name FAILED" >&2
        return 1
    fi
    grep -E "stat::number_of_executed_units|cov:" "$log" | tail -2
    if [ "$contained" -gt 0 ]; then
        echo "fuzz-smoke: $name: $contained faults inside FreeXL, contained by its reading process ($build/contained/)"
    fi
}

if [ "$self_test" = 1 ]; then
    # Each planted crash must fail the run; the planted inputs begin with "PLANT", which the seed holds.
    failures=0
    for plant in parent child child-report bad-call; do
        if QUORVANE_PLANT="$plant" run planted "$seeds/planted" -runs=1000 >/dev/null 2>&1; then
            echo "fuzz-smoke self-test: the crash planted in '$plant' passed the run" >&2
            failures=$((failures + 1))
        else
            echo "fuzz-smoke self-test: the crash planted in '$plant' fails the run, as it must"
        fi
        rm -rf "$build/findings/planted-"* "$build/child-reports/planted".* "$build/corpus/planted"
    done
    # And with nothing planted the same target passes.
    if QUORVANE_PLANT="" run planted "$seeds/planted" -runs=1000 >/dev/null 2>&1; then
        echo "fuzz-smoke self-test: with nothing planted the run passes, as it must"
    else
        echo "fuzz-smoke self-test: with nothing planted the run failed" >&2
        failures=$((failures + 1))
    fi
    [ "$failures" = 0 ] || exit 1
    exit 0
fi

failed=0
run ubl_summary "$seeds/xml" -dict=fuzz/xml.dict || failed=$((failed + 1))
run invoice_html "$seeds/xml" -dict=fuzz/xml.dict || failed=$((failed + 1))
run ubl_import "$seeds/xml" -dict=fuzz/xml.dict || failed=$((failed + 1))
run csv "$seeds/csv" || failed=$((failed + 1))
run xlsx "$seeds/sheets" || failed=$((failed + 1))
run xls "$seeds/sheets" || failed=$((failed + 1))
echo "fuzz-smoke: $((6 - failed)) passed, $failed failed"
[ "$failed" = 0 ]
