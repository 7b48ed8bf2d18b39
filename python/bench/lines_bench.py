"""Line iteration over quorle.open beside gzip.open on the same text.

    python3 python/bench/lines_bench.py text.coded text.gz [--rounds 5] [--build build/release]

Both files must hold the same text (checked by the line counts). The two are
timed in turns in one process, so that both see the same machine; prints the
median of each and their ratio.
"""

import argparse
import gzip
import statistics
import sys
import time
from pathlib import Path


def count_lines(opened):
    started = time.perf_counter()
    with opened as f:
        lines = sum(1 for _ in f)
    return time.perf_counter() - started, lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("coded")
    parser.add_argument("gzipped")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", help="a build folder whose python/ holds the module")
    options = parser.parse_args()
    if options.build:
        sys.path.insert(0, str(Path(options.build) / "python"))
    import quorle

    times = {"quorle.open": [], "gzip.open": []}
    counts = set()
    for _ in range(options.rounds):
        for name, opener in (("quorle.open", quorle.open), ("gzip.open", gzip.open)):
            seconds, lines = count_lines(opener(options.coded if name[0] == "q" else options.gzipped))
            times[name].append(seconds)
            counts.add(lines)
    if len(counts) != 1:
        sys.exit(f"the files hold different texts: {sorted(counts)} lines")
    medians = {name: statistics.median(values) for name, values in times.items()}
    lines = counts.pop()
    for name, values in times.items():
        print(f"{name:12} median {medians[name]:.3f} s  (min {min(values):.3f}, "
              f"max {max(values):.3f}) over {options.rounds} rounds, {lines} lines")
    print(f"ratio quorle/gzip {medians['quorle.open'] / medians['gzip.open']:.3f}")


if __name__ == "__main__":
    main()
