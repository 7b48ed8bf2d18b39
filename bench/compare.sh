#!/usr/bin/env bash
# Times whole runs of quorle on 1, 2 and 4 processors (taskset: quorle takes
# one thread on one or two, four on four) beside
# zstd -d decoding the same original (coded with its default level) and beside
# the floor, write_floor writing as many bytes from memory to the same place.
# Three destinations: a new file in the build dir, a new file in /dev/shm, and
# a pipe read by cat. The commands take turns, round after round; a row gives
# the median wall times and the medians of each round's quorle/zstd and
# quorle/floor ratios.
#
# usage: bench/compare.sh [build dir] [rounds] [file...]
# The processors are the first of those the script may run on: start it with
# `taskset -c 1-4 bench/compare.sh` to keep it to cores 1 to 4.
# The build dir is a bench build (cmake --workflow --preset bench) and also
# holds the "file" destination. The benchmark shapes are SHAPE_BYTES each
# (32 MiB unless set); every file named is coded with quorle-encode and timed
# after them. Real data, kept out of the repo (Debian packages):
#   English text, the kernel's documentation as HTML and reST (153 MB):
#     apt-get download linux-doc-6.1 && dpkg-deb -x linux-doc-6.1_*.deb linux-doc
#     find linux-doc -type f \( -name '*.html' -o -name '*.txt' \) -print0 | sort -z |
#         xargs -0 cat >linux-doc.txt
#   A large shared library: /usr/lib/x86_64-linux-gnu/libLLVM-14.so.1 (libllvm14, 110 MB)
set -euo pipefail
export LC_ALL=C  # a point in EPOCHREALTIME and in awk's numbers

build=${1:-build/bench}
rounds=${2:-5}
shift $(($# < 2 ? $# : 2))
bin=$build/bin
for tool in quorle quorle-encode make_bench_input write_floor; do
    [[ -x $bin/$tool ]] || { echo "missing $bin/$tool: build with cmake --workflow --preset bench" >&2; exit 1; }
done
command -v zstd >/dev/null || { echo "needs zstd" >&2; exit 1; }

work=$(mktemp -d "$build/compare.XXXXXX")
shm=$(mktemp -d /dev/shm/quorle-compare.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT

commands=(T1 T2 T4 zstd floor)

# The processors this script may run on, one a line, from taskset's list
# (such as 0-3,8,10-11).
processors() {
    local range list
    list=$(taskset -pc $$) list=${list##*: }
    for range in ${list//,/ }; do seq "${range%-*}" "${range#*-}"; done
}
mapfile -t cpus < <(processors)
# first N: the first N of them, as a list for taskset -c.
first() { local IFS=,; echo "${cpus[*]:0:$1}"; }
destinations=(file shm pipe)

# produce NAME OUT: the named command's whole output to the path OUT, or to
# standard output for "-". quorle reports to standard error when its output
# is standard output, to standard output otherwise.
produce() {
    local name=$1 out=$2
    case $name in
        T*) if [[ $out == - ]]; then
                taskset -c "$(first "${name#T}")" "$bin/quorle" "$coded" /dev/stdout
            else
                taskset -c "$(first "${name#T}")" "$bin/quorle" "$coded" "$out" >/dev/null
            fi ;;
        zstd) if [[ $out == - ]]; then zstd -d -q -c "$zst"; else zstd -d -q -f "$zst" -o "$out"; fi ;;
        floor) "$bin/write_floor" "$size" "$out" ;;
    esac
}

target() {  # target DEST: where a command writes for that destination
    case $1 in file) echo "$work/out" ;; shm) echo "$shm/out" ;; pipe) echo - ;; esac
}

failed() {
    echo "$1 to $2 failed on $input:" >&2
    cat "$work/err" >&2
    exit 1
}

# check NAME DEST: one run whose output must be the original (the floor's, as
# long as it).
check() {
    local out same
    out=$(target "$2")
    [[ $out == - ]] || rm -f "$out"
    if [[ $2 == pipe && $1 == floor ]]; then
        same=$(produce "$1" - 2>"$work/err" | wc -c) || failed "$@"
        [[ $same == "$size" ]]
    elif [[ $2 == pipe ]]; then
        produce "$1" - 2>"$work/err" | cmp -s - "$original"
    else
        produce "$1" "$out" 2>"$work/err" || failed "$@"
        if [[ $1 == floor ]]; then [[ $(stat -c %s "$out") == "$size" ]]; else cmp -s "$original" "$out"; fi
    fi || { echo "$1 to $2: output differs on $input" >&2; cat "$work/err" >&2; exit 1; }
}

timed() {  # timed NAME DEST: one run to a new file or into the pipe; its wall time in µs
    local out start
    out=$(target "$2")
    [[ $out == - ]] || rm -f "$out"
    start=${EPOCHREALTIME/./}
    if [[ $2 == pipe ]]; then
        produce "$1" - 2>"$work/err" | cat >/dev/null || failed "$@"
    else
        produce "$1" "$out" 2>"$work/err" || failed "$@"
    fi
    echo $((${EPOCHREALTIME/./} - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() {  # ratio DEST A B: the median of the rounds' A/B
    paste "$work/times.$1.$2" "$work/times.$1.$3" | awk '{ print $1 / $2 }' | median
}

# measure NAME: every round of every command to every destination, one row a
# destination.
measure() {
    input=$1
    zstd -q -f "$original" -o "$zst"
    size=$(stat -c %s "$original")
    for dest in "${destinations[@]}"; do
        for name in "${commands[@]}"; do
            check "$name" "$dest"
            : >"$work/times.$dest.$name"
        done
    done
    for ((round = 0; round < rounds; ++round)); do
        for dest in "${destinations[@]}"; do
            for name in "${commands[@]}"; do
                timed "$name" "$dest" >>"$work/times.$dest.$name"
            done
        done
    done
    for dest in "${destinations[@]}"; do
        local row=()
        for name in "${commands[@]}"; do row+=("$(median <"$work/times.$dest.$name")"); done
        for name in T1 T2 T4; do row+=("$(ratio "$dest" "$name" zstd)" "$(ratio "$dest" "$name" floor)"); done
        printf '%-10.10s %-4s %6.1f' "$input" "$dest" "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')"
        awk -v r="${row[*]}" 'BEGIN {
            n = split(r, v, " ")
            printf " %7.1f %7.1f %7.1f %7.1f %7.1f", v[1] / 1e3, v[2] / 1e3, v[3] / 1e3, v[4] / 1e3, v[5] / 1e3
            printf "  %5.2f %5.2f  %5.2f %5.2f  %5.2f %5.2f\n", v[6], v[7], v[8], v[9], v[10], v[11]
        }'
    done
}

printf '# file: new file in %s (%s); shm: new file in %s (%s); pipe: into cat >/dev/null\n' \
    "$work" "$(df --output=fstype "$work" | tail -1)" "$shm" "$(df --output=fstype "$shm" | tail -1)"
printf '# median wall ms of %d rounds; Tn: quorle on n processors (%s); Tn/zs, Tn/fl: median of the rounds'"'"' quorle on n processors over zstd, over the floor\n' "$rounds" "$(first 4)"
printf '%-10s %-4s %6s %7s %7s %7s %7s %7s  %5s %5s  %5s %5s  %5s %5s\n' \
    input to MiB T1 T2 T4 zstd floor T1/zs T1/fl T2/zs T2/fl T4/zs T4/fl
original=$work/original coded=$work/coded zst=$work/original.zst
for shape in text skewed random binary; do
    "$bin/make_bench_input" "$shape" "${SHAPE_BYTES:-33554432}" "$original" "$coded"
    measure "$shape"
done
for file in "$@"; do
    original=$file coded=$work/real.coded zst=$work/real.zst
    "$bin/quorle-encode" "$file" "$coded" >/dev/null
    name=$(basename "$file")
    measure "${name%%.*}"
done
