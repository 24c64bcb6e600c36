#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each one for a bounded time,
# starting from its seed corpus in fuzz/corpus/<target> (and its dictionary in fuzz/dict).
# Each target may take 2 GB: as many run at once as the memory available holds, at least
# one and at most one per processor. Inputs found during the run go to a temporary folder;
# the committed seeds stay as they are. A crash, hang, leak or sanitizer report in any
# target makes the script fail once all have run, and leaves the input that showed it in
# build/fuzz/findings.
# Usage: scripts/fuzz.sh [seconds per target, default 10] [target names ...]
set -euo pipefail
source "$(dirname "$0")/usage.sh"
answer_options "$@"
cd "$(dirname "$0")/.."

seconds=${1:-10}
# At most nine digits: bash's arithmetic wraps larger numbers round.
[[ $seconds =~ ^[0-9]{1,9}$ ]] && ((10#$seconds > 0)) ||
    refuse_call "the seconds per target, $seconds, are not a whole number above 0 of at most nine digits"
shift $(($# > 0 ? 1 : 0))
known=()
for dir in fuzz/corpus/*/; do known+=("$(basename "$dir")"); done
targets=("$@")
for target in "${targets[@]}"; do
    [[ " ${known[*]} " == *" $target "* && $target =~ ^[a-z0-9_]+$ ]] ||
        refuse_call "no fuzz target $target; the targets are ${known[*]}"
done
((${#targets[@]} > 0)) || targets=("${known[@]}")

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DTUPEX_FUZZ=ON -DTUPEX_TESTS=OFF
cmake --build build/fuzz --target fuzzers -j "$(nproc)"

mkdir -p build/fuzz/findings
logs=$(mktemp -d)
memory_mb=2048
trap 'rm -rf "$logs"' EXIT

# One target: its run's output goes to its log; the inputs it finds go to a temporary
# folder, removed afterwards.
run_target() {
    local target=$1 found dict=() status=0
    found=$(mktemp -d)
    [[ -f fuzz/dict/$target.dict ]] && dict=(-dict="fuzz/dict/$target.dict")
    build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$memory_mb" \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
        "${dict[@]}" "$found" "fuzz/corpus/$target" > "$logs/$target" 2>&1 || status=$?
    rm -rf "$found"
    return "$status"
}

# Each target runs on one processor for the full time and may take up to memory_mb: as
# many run at once as the memory available now holds, at least one and at most one per
# processor; their outputs are printed in the targets' order.
available_kb=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)
at_once=$((${available_kb:-0} / (memory_mb * 1024)))
((at_once >= 1)) || at_once=1
((at_once <= $(nproc))) || at_once=$(nproc)
running=()
failed=()
finish_oldest() {
    local target=${running[0]} pid=${pids[0]}
    running=("${running[@]:1}")
    pids=("${pids[@]:1}")
    local status=0
    wait "$pid" || status=$?
    echo "== fuzz_$target for ${seconds}s"
    cat "$logs/$target"
    ((status == 0)) || failed+=("$target")
}
pids=()
for target in "${targets[@]}"; do
    ((${#running[@]} < at_once)) || finish_oldest
    run_target "$target" &
    running+=("$target")
    pids+=($!)
done
while ((${#running[@]} > 0)); do finish_oldest; done
if ((${#failed[@]})); then
    echo "found a fault: ${failed[*]/#/fuzz_}; the input is in build/fuzz/findings" >&2
    exit 1
fi
