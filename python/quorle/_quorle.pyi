"""Type stubs of the extension module quorle._quorle (re-exported by quorle)."""

from typing import Iterator, Optional, Tuple, Union

from ._types import Header

_BytesLike = Union[bytes, bytearray, memoryview]

__version__: str
library_version: str

def error_message(code: int) -> str:
    """The message of a DecodeError of code 0 or 100."""

def decode(data: _BytesLike, *, threads: int = 1) -> bytes:
    """Decodes a whole coded file, on `threads` threads; raises DecodeError (code, partial) on damaged data."""

class Decoder:
    """Decodes a coded file fed in pieces, as zlib.decompressobj does."""

    def __init__(self) -> None: ...
    def decompress(self, data: _BytesLike, max_length: int = -1) -> bytes:
        """Takes the next piece and returns the bytes decoded so far that were not returned,
        at most max_length of them (no limit when negative)."""
    def flush(self) -> bytes:
        """Decodes unconsumed_tail and says that the input is complete; raises DecodeError 0 if
        the data was cut short."""
    @property
    def eof(self) -> bool:
        """True once the end-of-data code has been decoded."""
    @property
    def unused_data(self) -> bytes:
        """The input given after the end-of-data code."""
    @property
    def unconsumed_tail(self) -> bytes:
        """The input max_length left undecoded in the last call, to be given again."""
    @property
    def needs_input(self) -> bool:
        """False when max_length held output back."""
    def _decode_into(
        self, out: Union[bytearray, memoryview], data: _BytesLike, start: int, last: bool
    ) -> Tuple[int, int, bool, int]: ...

def read_header(data: _BytesLike) -> Header:
    """Reads and checks a coded file's header; raises DecodeError when it is cut or damaged."""

class CodeIterator(Iterator[Tuple[int, Optional[int], str]]):
    """The leaves of a code tree: (index, symbol or None for the end leaf, code)."""

    def __iter__(self) -> "CodeIterator": ...
    def __next__(self) -> Tuple[int, Optional[int], str]: ...

def codes(data: _BytesLike) -> CodeIterator:
    """Lists every leaf's code, left to right, with bounded memory."""

def encode(data: _BytesLike, wide: bool = False, threads: int = 1) -> bytes:
    """Codes data with a static Huffman code made for it (16-bit symbols with wide), on `threads` threads."""
