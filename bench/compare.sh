#!/usr/bin/env bash
# Times whole runs of quorle on 1, 4 and 8 processors (taskset; quorle takes
# as many threads as it has processors, at most 8) beside zstd -d decoding
# the same original (coded with its default level) and beside the floor,
# write_floor writing as many bytes from memory to the same place. Four
# destinations: a new file in the build dir, a new file in /dev/shm, a pipe
# read by cat, and /dev/null. The commands take turns, round after round; a
# row gives the median wall times and the medians of each round's ratios:
# quorle on n processors over the floor, on 8 over zstd, and on 8 over 4.
#
# usage: bench/compare.sh [build dir] [rounds] [file...]
# The processors are the first of those the script may run on: start it with
# `taskset -c 3-10 bench/compare.sh` to keep it to cores 3 to 10. With BUSY=n
# in the environment, a loop of the script's own keeps each of the first n
# processors busy meanwhile (another job's load: BUSY=4 on 8 processors keeps
# half of them busy, the four that quorle on 4 runs on).
# The build dir is a bench build (cmake --workflow --preset bench) and also
# holds the "file" destination. The benchmark shapes (SHAPES, unless set:
# text skewed random binary) are SHAPE_BYTES each (32 MiB unless set); every
# file named is coded with quorle-encode and timed after them. Real data, kept out of the repo (Debian packages):
#   English text, the kernel's documentation as HTML and reST (153 MB):
#     apt-get download linux-doc-6.1 && dpkg-deb -x linux-doc-6.1_*.deb linux-doc
#     find linux-doc -type f \( -name '*.html' -o -name '*.txt' \) -print0 | sort -z |
#         xargs -0 cat >linux-doc.txt
#   A large shared library: /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1 (libllvm15, 120 MB)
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
busy=()  # the load's loops
trap '((${#busy[@]} == 0)) || kill "${busy[@]}"; rm -rf "$work" "$shm"' EXIT

commands=(T1 T4 T8 zstd floor)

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
destinations=(file shm pipe null)
for ((k = 0; k < ${BUSY:-0}; ++k)); do
    taskset -c "${cpus[k]}" sh -c 'while :; do :; done' &
    busy+=($!)
done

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
    case $1 in file) echo "$work/out" ;; shm) echo "$shm/out" ;; pipe) echo - ;; null) echo /dev/null ;; esac
}

fresh() {  # fresh OUT: a destination file removed, so that the run makes it anew
    [[ $1 == - || $1 == /dev/null ]] || rm -f "$1"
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
    fresh "$out"
    if [[ $2 == null ]]; then
        produce "$1" "$out" 2>"$work/err" || failed "$@"  # the bytes are checked elsewhere
    elif [[ $2 == pipe && $1 == floor ]]; then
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
    fresh "$out"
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
        for name in T1 T4 T8; do row+=("$(ratio "$dest" "$name" floor)"); done
        row+=("$(ratio "$dest" T8 zstd)" "$(ratio "$dest" T8 T4)")
        printf '%-10.10s %-4s %6.1f' "$input" "$dest" "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')"
        awk -v r="${row[*]}" 'BEGIN {
            n = split(r, v, " ")
            printf " %7.1f %7.1f %7.1f %7.1f %7.1f", v[1] / 1e3, v[2] / 1e3, v[3] / 1e3, v[4] / 1e3, v[5] / 1e3
            printf "  %5.2f %5.2f %5.2f  %5.2f  %5.2f\n", v[6], v[7], v[8], v[9], v[10]
        }'
    done
}

printf '# file: new file in %s (%s); shm: new file in %s (%s); pipe: into cat >/dev/null; null: /dev/null\n' \
    "$work" "$(df --output=fstype "$work" | tail -1)" "$shm" "$(df --output=fstype "$shm" | tail -1)"
printf '# %s; %d processors busy\n' "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')" "${BUSY:-0}"
printf '# median wall ms of %d rounds; Tn: quorle on n processors (%s); Tn/fl, T8/zs, T8/T4: medians of the rounds'"'"' ratios, over the floor, over zstd, over T4\n' "$rounds" "$(first 8)"
printf '%-10s %-4s %6s %7s %7s %7s %7s %7s  %5s %5s %5s  %5s  %5s\n' \
    input to MiB T1 T4 T8 zstd floor T1/fl T4/fl T8/fl T8/zs T8/T4
original=$work/original coded=$work/coded zst=$work/original.zst
for shape in ${SHAPES-text skewed random binary}; do
    "$bin/make_bench_input" "$shape" "${SHAPE_BYTES:-33554432}" "$original" "$coded"
    measure "$shape"
done
for file in "$@"; do
    original=$file coded=$work/real.coded zst=$work/real.zst
    "$bin/quorle-encode" "$file" "$coded" >/dev/null
    name=$(basename "$file")
    measure "${name%%.*}"
done
