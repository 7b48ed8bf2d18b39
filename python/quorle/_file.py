"""quorle.open: a coded file read as the bytes it decodes to.

Built as gzip, bz2 and lzma build theirs: a raw stream that decodes into the
buffers it is given, under io.BufferedReader, whose readline, iteration,
read1 and peek are the standard library's own.
"""

from __future__ import annotations

import builtins
import io
import os
from typing import BinaryIO, Optional, Union

from ._quorle import Decoder, error_message
from ._types import DecodeError

# Coded bytes read from the underlying file at a time.
READ_SIZE = 64 * 1024
# Decoded bytes the buffered reader asks the decoding for at a time.
DECODE_SIZE = 128 * 1024

PathOrFile = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", BinaryIO]

_WRITING = ("the encoder needs its whole input before it can choose a code: "
            "code the bytes with quorle.encode() and write its result")


def _check_mode(mode: str, text: bool) -> None:
    if not isinstance(mode, str):
        raise TypeError(f"quorle.open(): mode must be a str, not '{type(mode).__name__}'")
    if any(letter in mode for letter in "wax+"):
        raise ValueError(f"quorle.open(): mode {mode!r} is not supported: {_WRITING}")
    binary = ("r", "rb", "br")
    if mode not in (binary + ("rt", "tr") if text else binary):
        raise ValueError(f"quorle.open(): mode must be 'rb', 'r' or 'rt', not {mode!r}")


class _DecodingStream(io.RawIOBase):
    """The raw stream under QuorleFile: decodes the coded file into the buffers given.

    After an error of the data, the call that decoded the last bytes before
    it returns them, the next call returns 0 once, so that a buffered read
    gives those bytes as a short read, and every later call raises the
    DecodeError. QuorleFile turns an empty result at the error into the
    error: this stream is not meant to be read on its own.
    """

    def __init__(self, file: PathOrFile) -> None:
        self._owned: Optional[BinaryIO] = None
        if isinstance(file, (str, bytes, os.PathLike)):
            self._owned = builtins.open(file, "rb")
            self._input: BinaryIO = self._owned
            self.name: Union[str, bytes] = os.fspath(file)
        elif file is None or not hasattr(file, "read"):
            raise TypeError(
                "quorle.open() needs a path or a binary file object, "
                f"not '{type(file).__name__}'"
            )
        elif isinstance(file, io.TextIOBase):
            raise TypeError("quorle.open() needs a binary file object, not a text file")
        elif getattr(file, "closed", False):
            raise ValueError("quorle.open(): the file is closed")
        else:
            self._input = file
            name = getattr(file, "name", "")
            self.name = name if isinstance(name, (str, bytes)) else ""
        # Where the coded data starts, to decode it again from there; None
        # when the file cannot seek.
        try:
            self._origin: Optional[int] = self._input.tell() if self._input.seekable() else None
        except (AttributeError, OSError):
            self._origin = None
        self._begin()

    def _begin(self) -> None:
        self._decoder = Decoder()
        self._coded = b""  # coded bytes read and not yet decoded, from _at on
        self._at = 0
        self._last = False  # the underlying file has ended
        self._end = False  # the end-of-data code is decoded
        self._fault: Optional[int] = None  # the data's error, once met
        self._fault_hidden = False  # the one empty read before the error is raised
        self._position = 0  # decoded bytes handed out

    mode = "rb"

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def fileno(self) -> int:
        fileno = getattr(self._input, "fileno", None)
        if fileno is None:
            raise io.UnsupportedOperation("the coded file object has no file descriptor")
        return fileno()

    def raise_fault(self) -> None:
        """Raises the data's error, if it has been met."""
        if self._fault is not None:
            self._fault_hidden = False
            raise DecodeError(error_message(self._fault), self._fault, b"")

    def readinto(self, b) -> int:  # type: ignore[override]
        with memoryview(b) as view, view.cast("B") as out:
            if not len(out):
                return 0
            while True:
                if self._fault is not None:
                    if self._fault_hidden:
                        self._fault_hidden = False
                        return 0
                    self.raise_fault()
                if self._end:
                    return 0
                if self._at == len(self._coded) and not self._last:
                    self._coded = self._input.read(READ_SIZE)
                    if self._coded is None:
                        raise BlockingIOError("quorle.open(): the file gave no data")
                    self._at = 0
                    self._last = not self._coded
                self._at, written, self._end, error = self._decoder._decode_into(
                    out, self._coded, self._at, self._last
                )
                if error >= 0:
                    self._fault, self._fault_hidden = error, True
                if written:
                    self._position += written
                    return written

    def readall(self) -> bytes:
        parts = []
        chunk = bytearray(DECODE_SIZE)
        try:
            while count := self.readinto(chunk):
                parts.append(bytes(memoryview(chunk)[:count]))
            self.raise_fault()
        except DecodeError as error:
            error.partial = b"".join(parts)
            raise
        return b"".join(parts)

    def tell(self) -> int:
        return self._position

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        if whence == io.SEEK_SET:
            target = offset
        elif whence == io.SEEK_CUR:
            target = self._position + offset
        elif whence == io.SEEK_END:
            self._skip(None)
            target = self._position + offset
        else:
            raise ValueError(f"invalid whence ({whence}, should be 0, 1 or 2)")
        if target < 0:
            raise ValueError(f"negative seek position {target}")
        if target < self._position:
            if self._origin is None:
                raise io.UnsupportedOperation(
                    "quorle.open(): cannot seek backward, the coded file cannot be read again"
                )
            self._input.seek(self._origin)
            self._begin()
        self._skip(target)
        return self._position

    def _skip(self, target: Optional[int]) -> None:
        """Decodes and drops bytes up to `target`, or to the end for None."""
        chunk = bytearray(DECODE_SIZE)
        while target is None or self._position < target:
            room = DECODE_SIZE if target is None else min(DECODE_SIZE, target - self._position)
            if not self.readinto(memoryview(chunk)[:room]):
                self.raise_fault()
                return

    @property
    def unused_data(self) -> bytes:
        return self._coded[self._at :] if self._end else b""

    def close(self) -> None:
        if self.closed:
            return
        super().close()
        self._coded = b""
        if self._owned is not None:
            self._owned.close()


class QuorleFile(io.BufferedReader):
    """A coded file opened for reading the bytes it decodes to.

    It reads the coded file a block at a time and decodes as it is read, so
    memory stays bounded whatever the file's size. ``seek()`` forward decodes
    and drops the bytes in between; backward it starts decoding again from
    the beginning of the coded data, as gzip does, so it is slow on a large
    file and needs an underlying file that can seek. ``unused_data`` holds
    the bytes read past the end-of-data code (from the block read with it;
    any after them are still in the underlying file).

    When the data is damaged or cut short, the reads return every byte
    decoded before the fault (the read that meets it returns fewer bytes than
    asked) and the read after them raises DecodeError (0 or 100); ``read()``
    to the end raises it at once with those bytes in ``partial``.
    """

    def __init__(self, file: PathOrFile, mode: str = "rb") -> None:
        _check_mode(mode, text=False)
        super().__init__(_DecodingStream(file), buffer_size=DECODE_SIZE)

    # Each read that comes back empty checks whether the data's error stands
    # behind it rather than the end.

    def read(self, size: Optional[int] = -1) -> bytes:
        if size is not None and size >= 0:
            data = super().read(size)
            if not data and size != 0:
                self.raw.raise_fault()
            return data
        parts = []
        try:
            while part := self.read1(DECODE_SIZE):
                parts.append(part)
        except DecodeError as error:
            error.partial = b"".join(parts)
            raise
        return b"".join(parts)

    def read1(self, size: int = -1) -> bytes:
        data = super().read1(size)
        if not data and size != 0:
            self.raw.raise_fault()
        return data

    def readinto(self, b) -> int:  # type: ignore[override]
        count = super().readinto(b)
        if not count:
            self.raw.raise_fault()
        return count

    def readinto1(self, b) -> int:  # type: ignore[override]
        count = super().readinto1(b)
        if not count:
            self.raw.raise_fault()
        return count

    def peek(self, size: int = 0) -> bytes:
        data = super().peek(size)
        if not data:
            self.raw.raise_fault()
        return data

    def readline(self, size: Optional[int] = -1) -> bytes:
        line = super().readline(size)
        if not line and size != 0:
            self.raw.raise_fault()
        return line

    @property
    def unused_data(self) -> bytes:
        """The bytes read past the end-of-data code."""
        return self.raw.unused_data


def open(  # noqa: A001 (as gzip.open)
    file: PathOrFile,
    mode: str = "rb",
    encoding: Optional[str] = None,
    errors: Optional[str] = None,
    newline: Optional[str] = None,
) -> Union[QuorleFile, io.TextIOWrapper]:
    """Opens a coded file, by path or as a binary file object, for reading
    the bytes it decodes to, as gzip.open does for gzip files.

    Mode ``"rb"`` (or ``"r"``) gives a binary file object (a QuorleFile, an
    io.BufferedReader) that decodes as it is read with bounded memory:
    ``read(n)``, ``readinto``, ``read1``, ``peek``, ``readline``, iteration
    by lines, ``tell()``, and ``seek()``, which decodes forward and starts
    again from the beginning to go backward, as gzip does. Mode ``"rt"``
    gives an io.TextIOWrapper over it with ``encoding``, ``errors`` and
    ``newline``. A file given by path is closed with the object, a file
    object is left open. Writing is not supported: the encoder needs its
    whole input first (use quorle.encode()).
    """
    _check_mode(mode, text=True)
    if "t" in mode:
        if hasattr(io, "text_encoding"):  # Python 3.10 on: warns of the locale's, if asked to
            encoding = io.text_encoding(encoding)
        return io.TextIOWrapper(QuorleFile(file), encoding, errors, newline)
    for name, value in (("encoding", encoding), ("errors", errors), ("newline", newline)):
        if value is not None:
            raise ValueError(f"quorle.open(): argument '{name}' not supported in binary mode")
    return QuorleFile(file, mode)
