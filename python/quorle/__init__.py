"""quorle: decoding and encoding of files coded with a static Huffman code.

A thin module over the C library libquorle, in the manner of zlib and
zstandard::

    import quorle

    text = quorle.decode(coded)                  # a whole file in memory
    with quorle.open("book.coded") as f:         # a file larger than memory
        for line in f:
            ...
    with quorle.open("book.coded", "rt", encoding="utf-8") as f:
        text = f.read()
    d = quorle.Decoder()                         # pieces from anywhere
    out = d.decompress(piece) + d.flush()        # or decompress(piece, max_length)

Damaged or cut data raises DecodeError, whose ``code`` is 0 (the data ended
before the end-of-data code) or 100 (the header or a code names no leaf) and
whose ``partial`` holds every byte decoded before the error. Decoding and
encoding release the GIL.
"""

from ._types import DecodeError, Header
from ._quorle import (
    Decoder,
    __version__,
    codes,
    decode,
    encode,
    library_version,
    read_header,
)
from ._file import QuorleFile, open

__all__ = [
    "DecodeError",
    "Decoder",
    "Header",
    "QuorleFile",
    "__version__",
    "codes",
    "decode",
    "encode",
    "library_version",
    "open",
    "read_header",
]
