"""quorle.open side by side with gzip.open on the same text: what the one
reads, seeks and tells the other must too; then what gzip has no part in:
damaged files read by lines, the file's attributes, tarfile."""

import gzip
import io
import os
import random
import tarfile

import pytest

import quorle
from conftest import c_decode, c_encode


def make_text():
    """Lines of every length from empty to past the reader's buffer, UTF-8 and CRLF among them."""
    rng = random.Random(22)
    words = ["the", "quorle", "decodes", "every", "line", "café", "naïve", "Grüße", "\t", "ß"]
    lines = []
    for number in range(3000):
        length = rng.choice([0, 1, 3, 10, 40]) if number % 500 else 40000
        line = " ".join(rng.choice(words) for _ in range(length))
        lines.append(line + ("\r\n" if number % 7 == 0 else "\n"))
    return "".join(lines).encode("utf-8") + b"no newline at the end"


TEXT = make_text()


@pytest.fixture(scope="module")
def coded(tmp_path_factory):
    return c_encode(TEXT, tmp_path_factory.mktemp("coded"))


def both(coded, **options):
    """The same text opened by quorle.open and by gzip.open."""
    mode = options.pop("mode", "rb")
    return (quorle.open(io.BytesIO(coded), mode, **options),
            gzip.open(io.BytesIO(gzip.compress(TEXT, 1)), mode, **options))


def test_lines_are_gzips(coded):
    ours, theirs = both(coded)
    assert list(ours) == list(theirs)
    ours, theirs = both(coded)
    assert ours.readlines(5000) == theirs.readlines(5000)
    assert [ours.readline(n) for n in (0, 1, 5, 100, -1)] == [
        theirs.readline(n) for n in (0, 1, 5, 100, -1)]


@pytest.mark.parametrize("sizes", [[1, 7, 4096, 200000, -1], [131072, 131073, 3, None],
                                   [0, 5, 0], [len(TEXT) + 1, 1]])
def test_reads_and_tells_are_gzips(coded, sizes):
    ours, theirs = both(coded)
    for size in sizes:
        assert ours.read(size) == theirs.read(size), size
        assert ours.tell() == theirs.tell()


def test_readinto_read1_and_peek_are_gzips(coded):
    ours, theirs = both(coded)
    for size in (1, 100, 300000):
        mine, gzips = bytearray(size), bytearray(size)
        assert ours.readinto(mine) == theirs.readinto(gzips)
        assert mine == gzips
        assert ours.peek(1)[:1] == theirs.peek(1)[:1]
    view = memoryview(bytearray(64))[8:40]
    assert ours.readinto(view) == 32
    assert bytes(view) == theirs.read(32)
    assert ours.read1(50) == theirs.read1(50)[:50]
    assert ours.read() == theirs.read()
    assert (ours.read(10), ours.readinto(bytearray(5)), ours.peek()) == (b"", 0, b"")


# (offset, whence) in turn, each followed by a tell and a read of 100 bytes.
SEEKS = [(1000, 0), (0, 0), (500, 1), (-300, 1), (200000, 0), (10, 0), (0, 2), (-50, 2),
         (-len(TEXT), 2), (len(TEXT) + 10, 0), (5, 0)]


def test_seek_forward_and_back_is_gzips(coded):
    ours, theirs = both(coded)
    assert ours.seekable()
    for offset, whence in SEEKS:
        assert ours.seek(offset, whence) == theirs.seek(offset, whence), (offset, whence)
        assert ours.tell() == theirs.tell()
        assert ours.read(100) == theirs.read(100)
    with pytest.raises(ValueError):
        ours.seek(-1)


def test_backward_needs_a_file_that_can_seek(coded):
    class Pipe(io.RawIOBase):
        def __init__(self, data):
            self.data = io.BytesIO(data)

        def readable(self):
            return True

        def readinto(self, b):
            return self.data.readinto(b)

    f = quorle.open(Pipe(coded))
    assert f.seek(1000) == 1000 and f.read(10) == TEXT[1000:1010]
    with pytest.raises(io.UnsupportedOperation, match="cannot seek backward"):
        f.seek(0)


@pytest.mark.parametrize("options", [
    {"encoding": "utf-8"},
    {"encoding": "latin-1", "newline": ""},
    {"encoding": "ascii", "errors": "replace", "newline": "\n"},
    {"encoding": "utf-8", "newline": "\r"},
])
def test_text_mode_is_gzips(coded, options):
    ours, theirs = both(coded, mode="rt", **options)
    assert isinstance(ours, io.TextIOWrapper)
    assert ours.read(1000) == theirs.read(1000)
    assert ours.readline() == theirs.readline()
    assert list(ours) == list(theirs)


def test_text_mode_errors_as_asked(coded):
    with quorle.open(io.BytesIO(coded), "rt", encoding="ascii") as f:
        with pytest.raises(UnicodeDecodeError):
            f.read()


def test_tarfile_reads_a_coded_tar(tmp_path):
    members = {"a.txt": TEXT[:70000], "dir/b.bin": os.urandom(5000), "empty": b""}
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w") as tar:
        for name, data in members.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
    path = tmp_path / "archive.tar.coded"
    path.write_bytes(c_encode(archive.getvalue(), tmp_path))
    with quorle.open(path) as f, tarfile.open(fileobj=f, mode="r:") as tar:
        assert tar.getnames() == list(members)
        for name, data in reversed(members.items()):  # read back to front: seeks backward
            assert tar.extractfile(name).read() == data


def test_attributes_of_a_path_and_of_a_file_object(coded, tmp_path):
    path = tmp_path / "text.coded"
    path.write_bytes(coded)
    with quorle.open(path) as f:
        assert (f.name, f.mode, f.closed, f.readable(), f.writable()) == (
            os.fspath(path), "rb", False, True, False)
        assert os.path.samestat(os.fstat(f.fileno()), os.stat(path))
    assert f.closed
    with pytest.raises(ValueError, match="closed file"):
        f.read(1)
    with open(path, "rb") as raw, quorle.open(raw) as f:
        assert f.name == os.fspath(path) and f.fileno() == raw.fileno()
    assert raw.closed  # closed by its own with, the quorle file left it open until then
    f = quorle.open(io.BytesIO(coded))
    assert f.name == ""
    with pytest.raises(io.UnsupportedOperation):
        f.fileno()


def test_unused_data_is_what_was_read_past_the_end(coded):
    with quorle.open(io.BytesIO(coded + b"another file")) as f:
        assert f.unused_data == b""
        assert f.read() == TEXT
        assert f.unused_data == b"another file"


def every_cut(coded):
    step = max(1, len(coded) // 300)
    return range(1, len(coded), step)


def test_a_cut_file_read_by_lines_gives_its_bytes_then_the_error(tmp_path):
    # Short lines, so that many cuts fall on a line's end: the read there
    # must raise, never end the iteration as if the file were whole.
    text = b"".join(b"%d\n" % n for n in range(400))
    coded = c_encode(text, tmp_path)
    for cut in every_cut(coded):
        expected, error = c_decode(coded[:cut], tmp_path)
        lines = []
        with quorle.open(io.BytesIO(coded[:cut])) as f:
            with pytest.raises(quorle.DecodeError) as raised:
                for line in f:
                    lines.append(line)
        assert (b"".join(lines), raised.value.code) == (expected, error), cut
        with quorle.open(io.BytesIO(coded[:cut]), "rt", encoding="ascii") as f:
            with pytest.raises(quorle.DecodeError):
                f.read()


def test_a_cut_file_read_whole_or_by_seeking_raises(coded, tmp_path):
    cut = coded[: len(coded) // 2]
    expected, _ = c_decode(cut, tmp_path)
    with quorle.open(io.BytesIO(cut)) as f:
        with pytest.raises(quorle.DecodeError) as raised:
            f.read()
        assert raised.value.partial == expected
    with quorle.open(io.BytesIO(cut)) as f:
        with pytest.raises(quorle.DecodeError):
            f.seek(0, io.SEEK_END)
    with quorle.open(io.BytesIO(cut)) as f:
        assert f.read(len(expected) + 10) == expected
        with pytest.raises(quorle.DecodeError):
            f.peek()
        f.seek(0)  # starting again decodes again
        assert f.read(10) == expected[:10]
