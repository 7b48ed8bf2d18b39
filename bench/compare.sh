#!/usr/bin/env bash
# Times whole runs, file to file, of quorle (decoding in lanes) against the
# library's decoding in one lane and with the plain tree walk (decode_file), and against zstd -d and gzip -d decoding the same original
# data (compressed with their defaults, zstd -3 and gzip -6). The commands
# take turns, round after round; each line gives the median wall time, the
# output rate and the time relative to quorle's.
#
# usage: bench/compare.sh [build dir] [bytes per input] [rounds]
# The build dir is a bench build (cmake --workflow --preset bench).
set -euo pipefail

build=${1:-build/bench}
bytes=${2:-33554432}
rounds=${3:-5}
bin=$build/bin
for tool in "$bin/quorle" "$bin/decode_file" "$bin/make_bench_input"; do
    [[ -x $tool ]] || { echo "missing $tool: build with cmake --workflow --preset bench" >&2; exit 1; }
done
command -v zstd >/dev/null && command -v gzip >/dev/null || { echo "needs zstd and gzip" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run() {  # run NAME: one timed run of the named command, in nanoseconds
    local start
    start=$(now)
    case $1 in
        quorle) "$bin/quorle" "$work/coded" "$work/out" >/dev/null ;;
        one-lane) "$bin/decode_file" table "$work/coded" "$work/out" ;;
        tree-walk) "$bin/decode_file" tree_walk "$work/coded" "$work/out" ;;
        zstd) zstd -d -q -f "$work/original.zst" -o "$work/out" ;;
        gzip) gzip -d -c "$work/original.gz" >"$work/out" ;;
    esac
    echo $(($(now) - start))
}

commands=(quorle one-lane tree-walk zstd gzip)
printf '%-8s %-10s %10s %10s %12s\n' input command median_ms MB/s vs_quorle
for input in text skewed random binary text:16; do
    shape=${input%%:*}
    width=${input#"$shape"}
    "$bin/make_bench_input" "$shape" "$bytes" "$work/original" "$work/coded" ${width:+16}
    zstd -q -3 -f "$work/original" -o "$work/original.zst"
    gzip -6 -c "$work/original" >"$work/original.gz"
    for name in "${commands[@]}"; do  # every command must give back the original
        run "$name" >/dev/null
        cmp -s "$work/original" "$work/out" || { echo "$name: output differs on $input" >&2; exit 1; }
        : >"$work/times.$name"
    done
    for ((round = 0; round < rounds; ++round)); do
        for name in "${commands[@]}"; do
            run "$name" >>"$work/times.$name"
        done
    done
    base=$(median <"$work/times.quorle")
    for name in "${commands[@]}"; do
        ns=$(median <"$work/times.$name")
        awk -v input="${input/:/-}" -v name="$name" -v ns="$ns" -v base="$base" -v bytes="$bytes" \
            'BEGIN { printf "%-8s %-10s %10.1f %10.1f %12.2f\n", input, name, ns / 1e6, bytes / (ns / 1e9) / 1e6, ns / base }'
    done
done
