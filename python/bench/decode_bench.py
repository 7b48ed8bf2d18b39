#!/usr/bin/env python3
"""Times the Python module's decoding against the C library's, in one process.

    cmake --workflow --preset package          # Release: libquorle.so and the module
    cmake --workflow --preset bench
    build/bench/bin/make_bench_input text 100000000 orig coded
    /usr/bin/python3 python/bench/decode_bench.py coded --build build/package

Each round decodes the file with the C library's whole-buffer quorle_decode
(through ctypes on the build's libquorle.so: an output buffer taken with
malloc at the bound, as a C program would, decoded into and freed), with
quorle.decode, and with a quorle.Decoder fed 64 KiB pieces; the rounds take
turns, and the median of each is reported with its ratio to the C decode.
"""

import argparse
import ctypes
import statistics
import sys
import time
from pathlib import Path

CHUNK = 64 * 1024


class Result(ctypes.Structure):
    _fields_ = [("consumed", ctypes.c_size_t), ("written", ctypes.c_size_t),
                ("error", ctypes.c_int)]


def c_decoder(library_path):
    library = ctypes.CDLL(str(library_path))
    library.quorle_decode_bound.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    library.quorle_decode_bound.restype = ctypes.c_size_t
    library.quorle_decode.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p,
                                      ctypes.c_size_t, ctypes.POINTER(Result)]
    library.quorle_decode.restype = ctypes.c_int
    libc = ctypes.CDLL(None)
    libc.malloc.argtypes = [ctypes.c_size_t]
    libc.malloc.restype = ctypes.c_void_p
    libc.free.argtypes = [ctypes.c_void_p]

    def decode(coded):
        source = ctypes.c_char_p(coded)
        bound = library.quorle_decode_bound(source, len(coded))
        out = libc.malloc(bound)
        result = Result()
        status = library.quorle_decode(out, bound, source, len(coded), ctypes.byref(result))
        libc.free(out)
        if status != 0:
            raise RuntimeError(f"quorle_decode: status {status}, error {result.error}")
        return result.written

    return decode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("coded", type=Path)
    parser.add_argument("--build", type=Path, default=Path("build/package"),
                        help="a Release build with the shared library and QUORLE_PYTHON")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    sys.path.insert(0, str(args.build / "python"))
    import quorle

    library = next((args.build / "src/capi").glob("libquorle.so.*.*"))
    c_decode = c_decoder(library)
    coded = args.coded.read_bytes()

    def module_decode():
        return len(quorle.decode(coded))

    def decoder_chunks():
        decoder = quorle.Decoder()
        view = memoryview(coded)
        total = sum(len(decoder.decompress(view[at : at + CHUNK]))
                    for at in range(0, len(coded), CHUNK))
        return total + len(decoder.flush())

    runs = {"C quorle_decode": c_decode, "quorle.decode": module_decode,
            "quorle.Decoder 64 KiB": decoder_chunks}
    times = {name: [] for name in runs}
    sizes = set()
    for _ in range(args.rounds):
        for name, run in runs.items():
            start = time.perf_counter()
            sizes.add(run(coded) if run is c_decode else run())
            times[name].append(time.perf_counter() - start)
    if len(sizes) != 1:
        raise SystemExit(f"the decodes disagree on the output size: {sizes}")
    decoded = sizes.pop()
    print(f"{args.coded}: {len(coded)} coded bytes, {decoded} decoded; "
          f"median of {args.rounds} rounds; quorle {quorle.__version__} from {library}")
    base = statistics.median(times["C quorle_decode"])
    for name, samples in times.items():
        median = statistics.median(samples)
        print(f"  {name:24} {median * 1000:8.1f} ms {decoded / median / 1e6:8.0f} MB/s "
              f"{median / base:6.3f}x")


if __name__ == "__main__":
    main()
