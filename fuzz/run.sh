#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# Builds the fuzz preset and runs TARGET (fuzz_decode, ...) for at most SECONDS
# seconds. New inputs go to a working corpus under build/fuzz/corpus/, seeded
# from fuzz/corpus/; the seeds in the source tree are never changed. An input
# that crashes, leaks or hangs is kept as build/fuzz/artifacts/TARGET-*.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2
cd "$(dirname "$0")/.."

seeds=fuzz/corpus/${target#fuzz_}
if [ ! -d "$seeds" ]; then
    echo "fuzz/run.sh: no seed corpus $seeds for $target" >&2
    exit 2
fi
cmake --workflow --preset fuzz >/dev/null

work=build/fuzz/corpus/$target
artifacts=build/fuzz/artifacts
mkdir -p "$work" "$artifacts"
echo "fuzzing $target for $seconds s"
# -timeout: a single input taking this long is a hang.
exec "build/fuzz/bin/$target" "$work" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$@"
