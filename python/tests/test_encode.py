"""quorle.encode: round trips narrow and wide, the same bytes as quorle-encode."""

import random

import pytest

import quorle
from conftest import SAMPLE_TEXT, c_encode

rng = random.Random(14)
INPUTS = {
    "one byte": b"a",
    "one symbol repeated": b"z" * 1000,
    "every byte value": bytes(range(256)) * 3,
    "odd length": SAMPLE_TEXT + b"!",
    "random": bytes(rng.randrange(256) for _ in range(20001)),
}


@pytest.mark.parametrize("wide", [False, True], ids=["narrow", "wide"])
@pytest.mark.parametrize("data", INPUTS.values(), ids=INPUTS.keys())
def test_round_trip_as_quorle_encode_codes(data, wide, scratch):
    coded = quorle.encode(data, wide=wide)
    assert quorle.decode(coded) == data
    assert coded == c_encode(data, scratch, wide=wide)
    assert bool(quorle.read_header(coded).flags & quorle.Header.WIDE_SYMBOLS) == wide


def test_empty_input_codes_to_nothing():
    assert quorle.encode(b"") == b"" and quorle.encode(bytearray(), True) == b""


def test_any_bytes_like_input():
    data = memoryview(bytearray(SAMPLE_TEXT))
    assert quorle.decode(memoryview(quorle.encode(data))) == SAMPLE_TEXT


def test_threads_give_the_bytes_of_one():
    # Past the 1 MiB chunk the encoder cuts the data into, odd in length.
    data = bytes(rng.randrange(40) for _ in range(3 * 2**20 + 1))
    for wide in (False, True):
        assert quorle.encode(data, wide, threads=4) == quorle.encode(data, wide)
    for threads in (0, -1):
        with pytest.raises(ValueError, match="threads"):
            quorle.encode(data, threads=threads)
