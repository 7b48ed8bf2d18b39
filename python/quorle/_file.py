"""quorle.open: a coded file read as the bytes it decodes to."""

from __future__ import annotations

import builtins
import io
import os
from typing import BinaryIO, Optional, Union

from ._quorle import Decoder, error_message
from ._types import DecodeError

# Coded bytes read from the underlying file at a time.
READ_SIZE = 64 * 1024
# Decoded bytes produced at a time for read(-1), lines and peek.
DECODE_SIZE = 128 * 1024

PathOrFile = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", BinaryIO]


class QuorleFile(io.BufferedIOBase):
    """A coded file opened for reading the bytes it decodes to.

    It reads the coded file a block at a time and decodes as it is read, so
    memory stays bounded whatever the file's size. Bytes after the
    end-of-data code are never read into the output. When the data is
    damaged or cut short, every byte decoded before the fault is returned by
    the reads first; the read after them raises DecodeError (0 or 100),
    whose ``partial`` holds whatever that same call had decoded (only
    ``read()`` to the end gathers bytes into it).
    """

    def __init__(self, file: PathOrFile, mode: str = "rb") -> None:
        if mode not in ("r", "rb"):
            raise ValueError(f"quorle.open(): mode must be 'rb', not {mode!r}")
        self._owned: Optional[BinaryIO] = None
        if isinstance(file, (str, bytes, os.PathLike)):
            self._owned = builtins.open(file, "rb")
            self._input: BinaryIO = self._owned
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
        self._decoder = Decoder()
        self._coded = b""  # coded bytes read and not yet decoded, from _at on
        self._at = 0
        self._last = False  # the underlying file has ended
        self._end = False  # the end-of-data code is decoded
        # The data's error, raised by every read once the bytes before it are read.
        self._fault: Optional[int] = None
        self._decoded = b""  # decoded bytes not yet read, from _start on
        self._start = 0
        self._closed = False

    # ---- the decoding itself ------------------------------------------

    def _decode_into(self, out: memoryview) -> int:
        """Decodes into out; 0 only at the end of the decoded bytes."""
        while True:
            if self._fault is not None:  # raised again by every later read
                raise DecodeError(error_message(self._fault), self._fault, b"")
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
                self._fault = error
            if written:
                return written

    def _fill(self) -> bool:
        """Decodes more into the read-ahead buffer; False at the end."""
        chunk = bytearray(DECODE_SIZE)
        written = self._decode_into(memoryview(chunk))
        self._decoded = bytes(memoryview(chunk)[:written])
        self._start = 0
        return written > 0

    def _check_open(self) -> None:
        if self._closed:
            raise ValueError("I/O operation on closed file.")

    # ---- the reading interface ----------------------------------------

    def readable(self) -> bool:
        self._check_open()
        return True

    def readinto(self, b) -> int:  # type: ignore[override]
        """Reads decoded bytes into the writable buffer b; returns their count, 0 at the end."""
        self._check_open()
        out = memoryview(b).cast("B")
        if not len(out):
            return 0
        if self._start < len(self._decoded):
            size = min(len(out), len(self._decoded) - self._start)
            out[:size] = self._decoded[self._start : self._start + size]
            self._start += size
            return size
        return self._decode_into(out)

    readinto1 = readinto

    def read(self, size: Optional[int] = -1) -> bytes:
        """Reads up to size decoded bytes (all that are left when size is negative or None)."""
        self._check_open()
        if size is None or size < 0:
            parts = [self._decoded[self._start :]]
            self._decoded, self._start = b"", 0
            try:
                while self._fill():
                    parts.append(self._decoded)
            except DecodeError as error:
                error.partial = b"".join(parts)
                raise
            self._decoded = b""
            return b"".join(parts)
        buffer = bytearray(size)
        count = self.readinto(buffer)
        del buffer[count:]
        return bytes(buffer)

    def read1(self, size: int = -1) -> bytes:
        """Reads decoded bytes with at most one read of the coded file."""
        self._check_open()
        if size < 0:
            size = DECODE_SIZE
        return self.read(size)

    def peek(self, size: int = 0) -> bytes:
        """Returns decoded bytes ahead without consuming them (at least one unless at the end)."""
        self._check_open()
        if self._start == len(self._decoded):
            self._fill()
        return self._decoded[self._start :]

    # ---- the file's life ----------------------------------------------

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Closes the file; a path opened by quorle.open is closed with it."""
        if self._closed:
            return
        self._closed = True
        self._decoded = b""
        self._coded = b""
        if self._owned is not None:
            self._owned.close()

    def seekable(self) -> bool:
        self._check_open()
        return False

    def writable(self) -> bool:
        self._check_open()
        return False

    def fileno(self) -> int:
        raise io.UnsupportedOperation("a decoded stream has no file descriptor")


def open(file: PathOrFile, mode: str = "rb") -> QuorleFile:  # noqa: A001 (as gzip.open)
    """Opens a coded file, by path or as a binary file object, for reading
    the bytes it decodes to, as gzip.open does for gzip files.

    The object returned reads and decodes as it is read (``read(n)``,
    ``readinto``, ``readline`` and iteration by lines) with bounded memory,
    and is a context manager; a file given by path is closed with it, a file
    object is left open. Only mode ``"rb"`` is supported.
    """
    return QuorleFile(file, mode)
