#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for HOURS each, several at a time, and prints what
# each reached: inputs run, inputs a second, coverage, corpus size.
#
#   scripts/fuzz.sh HOURS [TARGET ...]          e.g. scripts/fuzz.sh 0.25, scripts/fuzz.sh 2 rtf compile
#
# HOURS may be fractional. At most QUILLET_FUZZ_JOBS targets run at once (default: 6, or fewer
# cores when the machine has fewer), so with more targets than that the run takes proportionally
# longer: ten targets at six at a time take twice HOURS. New inputs are kept in fuzz-work/NAME
# (the seeds in fuzz/corpus/NAME are only read), so a later run goes on from there; a crash,
# leak, timeout or running out of memory leaves its input in fuzz-work/failures/ and makes the
# script exit 1. Every log is in fuzz-work/logs/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]*\.?[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh HOURS [TARGET ...]   (HOURS may be fractional, e.g. 0.5)" >&2
    exit 2
fi
hours="$1"
shift
seconds="$(awk -v h="$hours" 'BEGIN { s = int(h * 3600 + 0.5); print (s < 1 ? 1 : s) }')"
cores="$(nproc)"
jobs="${QUILLET_FUZZ_JOBS:-$((cores < 6 ? cores : 6))}"
rss_mb="${QUILLET_FUZZ_RSS_MB:-2048}"

names=()
if [[ $# -gt 0 ]]; then
    for name in "$@"; do
        name="${name#fuzz_}"
        if [[ ! -d "$top/fuzz/corpus/$name" ]]; then
            echo "scripts/fuzz.sh: no fuzz target '$name' (see fuzz/README.md)" >&2
            exit 2
        fi
        names+=("$name")
    done
else
    for corpus in "$top"/fuzz/corpus/*/; do
        names+=("$(basename "$corpus")")
    done
fi

"$top/scripts/deps.sh"
build="${QUILLET_FUZZ_BUILD:-$top/build-fuzz}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLET_FUZZERS=ON -DQUILLET_SANITIZE=ON -DQUILLET_BENCHMARKS=OFF >/dev/null
targets=()
for name in "${names[@]}"; do
    targets+=("fuzz_$name")
done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

work="$top/fuzz-work"
mkdir -p "$work/logs" "$work/failures"
# One stack frame per allocation: AddressSanitizer's records of where memory was allocated
# otherwise grow for as long as the run lasts (its fast unwinder gets lost in Qt, built without
# frame pointers) until the fuzzer runs out of memory, and unwinding them costs a third of the time.
export ASAN_OPTIONS="malloc_context_size=1:halt_on_error=1:abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$top/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen

echo "== ${#names[@]} fuzz targets, ${seconds} s each, ${jobs} at a time"
# The longest input a target is given. What the terminal view needs length for is reached
# within 8 KB: its least scroll-back (4,096 characters) filled and trimmed more than once, the
# hex view's bytes (a fifth of that) dropped. Longer inputs repeat those paths at a fraction of
# the rate; they reached no more edges than 8 KB ones do.
max_len_of() {
    case "$1" in
        terminal_view) echo 8192 ;;
        *) echo 65536 ;;
    esac
}
run() {
    local name="$1"
    mkdir -p "$work/$name"
    "$build/bin/fuzz_$name" "$work/$name" "$top/fuzz/corpus/$name" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_mb" -max_len="$(max_len_of "$name")" \
        -artifact_prefix="$work/failures/$name-" -print_final_stats=1 >"$work/logs/$name.log" 2>&1
}
declare -A pid_of
for name in "${names[@]}"; do
    while [[ "$(jobs -rp | wc -l)" -ge "$jobs" ]]; do
        wait -n || true
    done
    run "$name" &
    pid_of[$name]=$!
done
failed=0
declare -A status_of
for name in "${names[@]}"; do
    if wait "${pid_of[$name]}"; then
        status_of[$name]=ok
    else
        status_of[$name]=FAILED
        failed=1
    fi
done

printf '%-22s %8s %12s %9s %8s %8s %10s  %s\n' target seconds inputs "inputs/s" cov ft corpus status
for name in "${names[@]}"; do
    log="$work/logs/$name.log"
    stat() { grep -E "^stat::$1:" "$log" | tail -n 1 | awk '{ print $2 }'; }
    last="$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -n 1 || true)"
    cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
    ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
    corp="$(sed -nE 's/.* corp: ([0-9]+\/[0-9A-Za-z]+).*/\1/p' <<<"$last")"
    printf '%-22s %8s %12s %9s %8s %8s %10s  %s\n' "fuzz_$name" "${seconds}" "$(stat number_of_executed_units)" \
        "$(stat average_exec_per_sec)" "${cov:--}" "${ft:--}" "${corp:--}" "${status_of[$name]}"
done
if [[ "$failed" -ne 0 ]]; then
    echo "A target failed: its log is in $work/logs/, its input in $work/failures/" >&2
    exit 1
fi
