"""Bad arguments raise TypeError or ValueError with a clear message, never
crash the interpreter; the package's version and stubs."""

import io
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
    with pytest.raises(ValueError, match="mode must be 'rb', not 'wb'"):
        quorle.open(io.BytesIO(SAMPLE_CODED), "wb")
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
    for name in ("decode", "Decoder", "read_header", "codes", "encode", "flush", "unused_data"):
        assert f" {name}" in stubs
    for name in quorle.__all__:
        assert getattr(quorle, name).__doc__ or name in ("__version__", "library_version")
