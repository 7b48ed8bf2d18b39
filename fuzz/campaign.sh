#!/usr/bin/env bash
# fuzz/campaign.sh SECONDS TARGET:WORKERS... [-- libFuzzer options...]
# Fuzzes every TARGET at once, each with WORKERS processes (libFuzzer's
# -jobs and -workers), for SECONDS seconds, then makes its corpus under
# fuzz/corpus/ as few inputs as reach every edge that the corpus and the
# campaign reached (-merge=1 -use_counters=0, so that the corpus the tests
# replay stays small), and prints each target's executions. Seeds with names
# of their own stay whatever they reach; the inputs the fuzzer found are named
# by the SHA-1 of their bytes. Working files are under
# build/fuzz/campaign/TARGET/, whose whole corpus a later campaign goes on
# from; crashes under build/fuzz/artifacts/.
# Pin it to the cores it may use:
#   taskset -c 8-13 nice -n 10 fuzz/campaign.sh 3600 fuzz_decode:2 fuzz_list:1
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: fuzz/campaign.sh SECONDS TARGET:WORKERS... [-- libFuzzer options...]" >&2
    exit 2
fi
seconds=$1
shift
asked=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    asked+=("$1")
    shift
done
[ $# -gt 0 ] && shift
cd "$(dirname "$0")/.."
root=$PWD
cmake --workflow --preset fuzz >/dev/null
artifacts=$root/build/fuzz/artifacts
mkdir -p "$artifacts"

for pair in "${asked[@]}"; do
    target=${pair%:*}
    workers=${pair#*:}
    seeds=$root/fuzz/corpus/${target#fuzz_}
    work=$root/build/fuzz/campaign/$target
    mkdir -p "$work/corpus"
    rm -f "$work"/fuzz-*.log
    # Each worker writes its log, fuzz-N.log, where it is started.
    (cd "$work" && "$root/build/fuzz/bin/$target" corpus "$seeds" -jobs="$workers" \
        -workers="$workers" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$@" >/dev/null 2>&1) &
done
wait

status=0
for pair in "${asked[@]}"; do
    target=${pair%:*}
    work=$root/build/fuzz/campaign/$target
    seeds=$root/fuzz/corpus/${target#fuzz_}
    executions=$(cat "$work"/fuzz-*.log | awk '/^stat::number_of_executed_units/ {n += $2} END {print n + 0}')
    found=$(grep -l -E 'ERROR: [A-Za-z]+Sanitizer|ERROR: libFuzzer|runtime error' "$work"/fuzz-*.log || true)
    before=$(ls "$seeds" | wc -l)
    merged=$work/merged
    rm -rf "$merged"
    mkdir -p "$merged"
    # The named seeds first: what they reach needs nothing more.
    find "$seeds" -regextype posix-extended -type f ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$merged"/ \;
    "$root/build/fuzz/bin/$target" -merge=1 -use_counters=0 "$merged" "$seeds" \
        "$work/corpus" >"$work/merge.log" 2>&1
    find "$seeds" -regextype posix-extended -type f -regex '.*/[0-9a-f]{40}' -delete
    find "$merged" -regextype posix-extended -type f ! -regex '.*/[0-9a-f]{40}' -delete
    cp "$merged"/* "$seeds"/ 2>/dev/null || true
    echo "$target: $executions executions in $seconds s, corpus $before -> $(ls "$seeds" | wc -l) files"
    if [ -n "$found" ]; then
        echo "$target: a fault was found, see $found and $artifacts/"
        status=1
    fi
done
exit $status
