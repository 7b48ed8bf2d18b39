"""Bad arguments raise TypeError or ValueError with a clear message, never
crash the interpreter; the package's version and stubs."""

import io
import re
from pathlib import Path

import pytest

import quorle
from conftest import SAMPLE_CODED, SOURCE

FUNCTIONS = {
    "quorle.decode()": quorle.decode,
    "Decoder.decompress()": lambda data: quorle.Decoder().decompress(data),
    "quorle.read_header()": quorle.read_header,
    "quorle.codes()": quorle.codes,
    "quorle.encode()": quorle.encode,
}


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("bad,kind", [("text", "'str'"), (None, "'NoneType'"), (12, "'int'")])
def test_bytes_like_argument(name, bad, kind):
    with pytest.raises(TypeError, match=rf"^{name}.* needs a bytes-like object, not {kind}"):
        FUNCTIONS[name](bad)


def test_encode_wide_must_be_a_bool():
    with pytest.raises(TypeError):
        quorle.encode(b"x", wide="yes")


# Every argument error is one short line however large the data: pybind11's
# own message for a call it cannot match holds the repr of every argument.
BIG = bytes(8 << 20)
BAD_CALLS = [
    ("threads -1", lambda: quorle.decode(BIG, threads=-1), ValueError, "threads must be from 1"),
    ("threads 0", lambda: quorle.decode(BIG, threads=0), ValueError, "threads must be from 1"),
    ("threads 2**32", lambda: quorle.decode(BIG, threads=2**32), ValueError, "threads must be"),
    ("threads 2**70", lambda: quorle.decode(BIG, threads=2**70), ValueError, "threads must be"),
    ("threads a str", lambda: quorle.decode(BIG, threads="2"), TypeError, "must be an int"),
    ("threads by position", lambda: quorle.decode(BIG, 2), TypeError, r"decode\(data, \*, thr"),
    ("unknown keyword", lambda: quorle.decode(BIG, level=1), TypeError, "level=int"),
    ("max_length a str", lambda: quorle.Decoder().decompress(BIG, "10"), TypeError,
     "max_length must be an int, not 'str'"),
    ("decompress, three arguments", lambda: quorle.Decoder().decompress(BIG, 1, 2), TypeError,
     r"wrong arguments \(bytes, int, int\)"),
    ("Decoder with data", lambda: quorle.Decoder(BIG), TypeError, r"quorle.Decoder\(\): wrong"),
    ("flush with data", lambda: quorle.Decoder().flush(BIG), TypeError, r"Decoder.flush\(\)"),
    ("wide a str", lambda: quorle.encode(BIG, wide="yes"), TypeError, "wide=str"),
    ("read_header, two arguments", lambda: quorle.read_header(BIG, BIG), TypeError,
     "read_header"),
    ("codes, no argument", lambda: quorle.codes(), TypeError, r"quorle.codes\(data\)"),
    ("readinto bytes", lambda: quorle.open(io.BytesIO(SAMPLE_CODED)).readinto(BIG), TypeError,
     "readinto.* bytes"),
]


@pytest.mark.parametrize("what,call,error,message", BAD_CALLS, ids=[c[0] for c in BAD_CALLS])
def test_argument_errors_are_short(what, call, error, message):
    with pytest.raises(error, match=message) as raised:
        call()
    assert len(str(raised.value)) < 200 and "memoryview" not in str(raised.value)


def strided(data):
    """A memoryview that shows `data` with a stride of 2: not contiguous."""
    spread = bytearray(2 * len(data))
    spread[::2] = data
    return memoryview(spread)[::2]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_a_buffer_that_is_not_contiguous_is_taken_as_its_bytes(name):
    view = strided(SAMPLE_CODED)
    assert not view.contiguous
    result, expected = FUNCTIONS[name](view), FUNCTIONS[name](SAMPLE_CODED)
    if name == "quorle.codes()":
        result, expected = list(result), list(expected)
    assert result == expected


@pytest.mark.parametrize("bad,error,message", [
    (None, TypeError, "needs a path or a binary file object, not 'NoneType'"),
    (12, TypeError, "not 'int'"),
    (io.StringIO("text"), TypeError, "not a text file"),
])
def test_open_refuses_what_is_not_a_binary_file(bad, error, message):
    with pytest.raises(error, match=message):
        quorle.open(bad)


def test_open_refuses_a_closed_file_and_other_modes(tmp_path):
    closed = io.BytesIO(SAMPLE_CODED)
    closed.close()
    with pytest.raises(ValueError, match="the file is closed"):
        quorle.open(closed)
    for mode in ("wb", "w", "ab", "xb", "r+b", "wt"):
        with pytest.raises(ValueError, match=rf"mode '{re.escape(mode)}' is not supported: "
                           r"the encoder needs its whole input .* quorle.encode\(\)"):
            quorle.open(io.BytesIO(SAMPLE_CODED), mode)
    for mode in ("rbt", "", "U", "rr"):
        with pytest.raises(ValueError, match="mode must be 'rb', 'r' or 'rt'"):
            quorle.open(io.BytesIO(SAMPLE_CODED), mode)
    with pytest.raises(ValueError, match="mode must be 'rb', 'r' or 'rt', not 'rt'"):
        quorle.QuorleFile(io.BytesIO(SAMPLE_CODED), "rt")
    with pytest.raises(ValueError, match="'encoding' not supported in binary mode"):
        quorle.open(io.BytesIO(SAMPLE_CODED), "rb", encoding="utf-8")
    with pytest.raises(FileNotFoundError):
        quorle.open(tmp_path / "missing.coded")


def test_reading_a_closed_file_is_a_value_error():
    f = quorle.open(io.BytesIO(SAMPLE_CODED))
    f.close()
    for read in (f.read, lambda: f.read(1), lambda: f.readinto(bytearray(1)), f.readline):
        with pytest.raises(ValueError, match="closed file"):
            read()


def test_version_is_the_projects():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    assert f"project(quorle VERSION {quorle.__version__} " in cmake


def test_stubs_name_every_public_function():
    stubs = (Path(quorle.__file__).parent / "_quorle.pyi").read_text()
    for name in ("decode", "Decoder", "read_header", "codes", "encode", "flush", "unused_data",
                 "unconsumed_tail", "needs_input", "max_length"):
        assert f" {name}" in stubs
    for name in quorle.__all__:
        assert getattr(quorle, name).__doc__ or name in ("__version__", "library_version")
