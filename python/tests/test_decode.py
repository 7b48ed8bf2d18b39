"""quorle.decode, quorle.Decoder and quorle.open against the C library: the
worked examples, then damaged and cut files, each through every entry point,
compared with what the quorle program writes and reports for them."""

import io
import random

import pytest

import quorle
from conftest import SAMPLE_CODED, SAMPLE_TEXT, c_decode, c_encode

# 'a' on code 0, 'b' on 10, the end-of-data leaf on 11.
WORKED_HEADER = bytes([0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02])

# (what, coded, decoded bytes, error or None)
WORKED_EXAMPLES = [
    ("worked example: bits 0, 10, 11", WORKED_HEADER + b"\x58", b"ab", None),
    ("trailing byte after the last symbol",
     bytes([0x04, 0x7A, 0x01, 0, 0, 0, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x58]), b"abz", None),
    ("wide symbols, trailing byte, end leaf first",
     bytes([0x0C, 0x7A, 0x01, 0, 0, 0, 0, 0x02, 0x41, 0x42, 0x02, 0x64, 0x63, 0x01, 0x68]),
     bytes([0x42, 0x41, 0x63, 0x64, 0x42, 0x41, 0x7A]), None),
    ("smallest tree: x on 0, end on 1", bytes([0, 0, 0, 0, 0, 1, 1, 0x78, 1, 0x3F]), b"xx", None),
    ("body runs out before the end code", WORKED_HEADER + b"\x52", b"abbab", 0),
    ("no body at all", WORKED_HEADER, b"", 0),
    ("a single byte", b"\x00", b"", 0),
    ("trailing byte not written when the end never comes",
     bytes([0x04, 0x7A, 0x01, 0, 0, 0, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x40]), b"abaaaaa", 0),
    ("a rebuild that runs into an empty slot",
     bytes([0, 0, 0, 0, 0, 1, 1, 0x78, 2, 0]), b"", 100),
    ("empty input decodes to nothing", b"", b"", None),
]


def flipped(data, at, mask):
    data = bytearray(data)
    data[at] ^= mask
    return bytes(data)


SAMPLE_HEADER_BYTES = quorle.read_header(SAMPLE_CODED).header_bits // 8


def damaged_files():
    """(what, coded) of damaged and cut copies of the sample and of encoded files."""
    s = SAMPLE_CODED
    yield "sample whole", s
    for cut in (1, 6, SAMPLE_HEADER_BYTES - 1, SAMPLE_HEADER_BYTES, len(s) // 2, len(s) - 1):
        yield f"sample cut to {cut} bytes", s[:cut]
    yield "sample with a zero code length", flipped(s, 8, 0x09)  # the first entry's length
    yield "sample with the end index past the leaves", flipped(s, 2, 0x10)
    yield "sample with a longer symbol count", flipped(s, 1, 0x40)
    for at in (SAMPLE_HEADER_BYTES + 3, len(s) // 2, len(s) - 2):
        yield f"sample with body byte {at} inverted", flipped(s, at, 0xFF)
    yield "sample followed by other bytes", s + b"more bytes after the end"


def encoded_inputs():
    text = SAMPLE_TEXT * 40
    rng = random.Random(14)
    noise = bytes(rng.choice(b"abcdefgh\n") for _ in range(30000))
    return {"text": text, "noise": noise}


@pytest.fixture(params=["narrow", "wide"])
def encoded_cases(request, scratch):
    wide = request.param == "wide"
    cases = []
    for name, data in encoded_inputs().items():
        coded = c_encode(data, scratch, wide=wide)
        cases += [(f"{name} {request.param}", coded),
                  (f"{name} {request.param} cut in the body", coded[: len(coded) * 2 // 3]),
                  (f"{name} {request.param} damaged", flipped(coded, len(coded) // 3, 0x5A))]
    return cases


def through_decode(coded):
    try:
        return quorle.decode(coded), None
    except quorle.DecodeError as error:
        return error.partial, error.code


def through_decoder(coded, chunk):
    decoder = quorle.Decoder()
    parts = []
    try:
        for start in range(0, len(coded), chunk):
            parts.append(decoder.decompress(coded[start : start + chunk]))
        parts.append(decoder.flush())
    except quorle.DecodeError as error:
        parts.append(error.partial)
        return b"".join(parts), error.code
    return b"".join(parts), None


def through_open_read(coded):
    with quorle.open(io.BytesIO(coded)) as f:
        try:
            return f.read(), None
        except quorle.DecodeError as error:
            return error.partial, error.code


def through_open_chunks(coded, size):
    parts = []
    with quorle.open(io.BytesIO(coded)) as f:
        try:
            while part := f.read(size):
                parts.append(part)
        except quorle.DecodeError as error:
            assert error.partial == b""  # the bytes before it were all read first
            return b"".join(parts), error.code
    return b"".join(parts), None


ENTRY_POINTS = {
    "decode": through_decode,
    "Decoder chunks of 1": lambda coded: through_decoder(coded, 1),
    "Decoder chunks of 7": lambda coded: through_decoder(coded, 7),
    "Decoder chunks of 4096": lambda coded: through_decoder(coded, 4096),
    "open read()": through_open_read,
    "open read(1000)": lambda coded: through_open_chunks(coded, 1000),
}


@pytest.mark.parametrize("what,coded,decoded,error", WORKED_EXAMPLES,
                         ids=[case[0] for case in WORKED_EXAMPLES])
def test_worked_examples_through_every_entry_point(what, coded, decoded, error, scratch):
    assert c_decode(coded, scratch) == (decoded, error)
    for entry, decode in ENTRY_POINTS.items():
        assert decode(coded) == (decoded, error), entry


@pytest.mark.parametrize("what,coded", list(damaged_files()),
                         ids=[case[0] for case in damaged_files()])
def test_damaged_sample_as_the_library_decodes_it(what, coded, scratch):
    expected = c_decode(coded, scratch)
    for entry, decode in ENTRY_POINTS.items():
        assert decode(coded) == expected, entry


def test_encoded_files_whole_cut_and_damaged(encoded_cases, scratch):
    errors = set()
    for what, coded in encoded_cases:
        expected = c_decode(coded, scratch)
        errors.add(expected[1])
        for entry, decode in ENTRY_POINTS.items():
            assert decode(coded) == expected, f"{what}: {entry}"
    assert None in errors and 0 in errors  # the table holds whole and cut files


def test_decode_error_carries_code_and_message():
    with pytest.raises(quorle.DecodeError, match=r"^error \(0\): ") as raised:
        quorle.decode(WORKED_HEADER + b"\x52")
    assert (raised.value.code, raised.value.partial) == (0, b"abbab")
    assert not isinstance(raised.value, ValueError)


@pytest.mark.parametrize("chunk", [1, 7, 4096])
def test_unused_data_is_the_input_after_the_end_code(chunk):
    # The end code ends on a byte boundary: the two bytes after it are never decoded.
    coded = WORKED_HEADER + bytes([0x2B, 0xFF, 0x00])
    decoder = quorle.Decoder()
    output = b"".join(decoder.decompress(coded[i : i + chunk]) for i in range(0, len(coded), chunk))
    assert (output, decoder.eof, decoder.unused_data) == (b"aabb", True, b"\xff\x00")
    assert decoder.decompress(b"later") == b""
    assert decoder.unused_data == b"\xff\x00later"
    assert decoder.flush() == b""


def test_decoder_not_at_eof_until_the_end_code():
    decoder = quorle.Decoder()
    assert decoder.decompress(WORKED_HEADER) == b""
    assert (decoder.eof, decoder.unused_data) == (False, b"")
    assert decoder.decompress(b"\x58") == b"ab"
    assert decoder.eof


def test_decoder_raises_again_after_an_error():
    decoder = quorle.Decoder()
    with pytest.raises(quorle.DecodeError) as raised:
        decoder.decompress(bytes([0, 0, 0, 0, 0, 1, 1, 0x78, 2, 0]))
    assert raised.value.code == 100
    with pytest.raises(quorle.DecodeError):
        decoder.decompress(b"\x00")


def test_open_by_path_reads_lines_and_into_buffers(tmp_path):
    path = tmp_path / "sample.coded"
    path.write_bytes(SAMPLE_CODED)
    with quorle.open(path) as f:
        assert list(f) == SAMPLE_TEXT.splitlines(keepends=True)
    with quorle.open(str(path), "rb") as f:
        buffer = bytearray(100)
        assert f.readinto(buffer) == 100 and bytes(buffer) == SAMPLE_TEXT[:100]
        assert f.peek()[:1] == SAMPLE_TEXT[100:101]
        assert f.read(5) == SAMPLE_TEXT[100:105]
        assert f.read() == SAMPLE_TEXT[105:]
        assert f.read(1) == b""
    assert f.closed


def test_open_raises_again_after_the_bytes_before_an_error():
    with quorle.open(io.BytesIO(WORKED_HEADER + b"\x52")) as f:
        assert f.read(3) == b"abb"
        assert f.read(10) == b"ab"
        for _ in range(2):
            with pytest.raises(quorle.DecodeError) as raised:
                f.read(10)
            assert raised.value.code == 0


def test_threads_give_the_bytes_and_errors_of_one(tmp_path):
    # A body past the size where the decoder starts threads, whole and cut.
    rng = random.Random(13)
    text = bytes(rng.choice(b"etaoin shrdlu\n") for _ in range(1 << 20))
    coded = c_encode(text, tmp_path)
    assert quorle.decode(coded, threads=4) == text
    cut = coded[: len(coded) * 2 // 3]
    with pytest.raises(quorle.DecodeError) as one:
        quorle.decode(cut)
    with pytest.raises(quorle.DecodeError) as four:
        quorle.decode(cut, threads=4)
    assert (four.value.code, four.value.partial) == (one.value.code, one.value.partial)
    with pytest.raises(ValueError, match="threads"):
        quorle.decode(coded, threads=0)


SMALL_TEXT = b"abbaabab" * 3  # the worked code: a on 0, b on 10, end on 11
SMALL_CODED = quorle.encode(SMALL_TEXT)


def test_max_length_splits_the_output_at_every_point():
    for limit in range(len(SMALL_TEXT) + 2):
        decoder = quorle.Decoder()
        first = decoder.decompress(SMALL_CODED, limit)
        assert first == SMALL_TEXT[:limit]
        held_back = limit < len(SMALL_TEXT)
        assert (decoder.needs_input, decoder.eof) == (False, not held_back)
        rest = decoder.decompress(decoder.unconsumed_tail)
        assert (first + rest, decoder.eof, decoder.unconsumed_tail) == (SMALL_TEXT, True, b"")
        # Or the tail left for flush() to decode.
        decoder = quorle.Decoder()
        assert decoder.decompress(SMALL_CODED, limit) + decoder.flush() == SMALL_TEXT


@pytest.mark.parametrize("limit", [1, 2, 5, 4096])
@pytest.mark.parametrize("chunk", [1, 3, 64])
def test_max_length_as_zlib_loops_use_it(limit, chunk, scratch):
    # zlib's loop: each piece after the last call's unconsumed tail, bz2's:
    # call again while needs_input is False. Both give every byte once.
    text = SAMPLE_TEXT * 3
    coded = c_encode(text, scratch) + b"after"
    decoder, parts = quorle.Decoder(), []
    for start in range(0, len(coded), chunk):
        data = decoder.unconsumed_tail + coded[start : start + chunk]
        while True:
            part = decoder.decompress(data, limit)
            assert len(part) <= limit
            parts.append(part)
            data = decoder.unconsumed_tail
            if decoder.needs_input or decoder.eof:
                break
    assert (b"".join(parts) + decoder.flush(), decoder.unused_data) == (text, b"after")


def test_max_length_on_a_damaged_file_gives_the_bytes_then_the_error(scratch):
    coded = WORKED_HEADER + b"\x52"  # abbab, then the data ends
    decoder = quorle.Decoder()
    parts = [decoder.decompress(coded, 2)]
    while not decoder.needs_input:
        parts.append(decoder.decompress(decoder.unconsumed_tail, 2))
    with pytest.raises(quorle.DecodeError) as raised:
        decoder.flush()
    assert (b"".join(parts) + raised.value.partial, raised.value.code) == (b"abbab", 0)
    assert quorle.Decoder().decompress(coded, 0) == b""
