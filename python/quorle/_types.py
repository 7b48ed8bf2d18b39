"""The exception and the header record that the extension module hands out."""

from __future__ import annotations

import dataclasses
from typing import Optional


class DecodeError(Exception):
    """The coded data cannot be decoded.

    ``code`` is the error the programs report: 0 when the data ended before
    the end-of-data code, 100 when the header or a code names no leaf of the
    code tree. ``partial`` holds every byte decoded before the error by the
    call that raised it (earlier calls of a ``Decoder`` or reads of a file
    opened with ``quorle.open`` have handed out the bytes before those).
    """

    def __init__(self, message: str, code: int, partial: bytes = b"") -> None:
        super().__init__(message)
        self.code = code
        self.partial = partial

    def __reduce__(self):  # keeps code and partial through pickling
        return (type(self), (str(self), self.code, self.partial))


@dataclasses.dataclass(frozen=True)
class Header:
    """What a coded file's header describes, as ``quorle-list`` prints it.

    ``flags`` is the flag byte (upper bits included); ``trailing_byte`` the
    byte written after the last symbol, or None; ``symbol_count`` the symbol
    entries of the header; ``end_index`` and ``end_length`` the end-of-data
    leaf's place among the leaves and its code length; ``leaf_count`` and
    ``deepest_code`` describe the tree rebuilt from the header;
    ``end_in_tree`` is False when the entries close the tree before the
    end-of-data leaf, so that the body can never end cleanly;
    ``header_bits`` is the bit at which the body starts.
    """

    flags: int
    trailing_byte: Optional[int]
    symbol_count: int
    end_index: int
    end_length: int
    leaf_count: int
    deepest_code: int
    end_in_tree: bool
    header_bits: int

    #: Code lengths (the end length and every entry's) are 16 bits wide.
    LONG_LENGTHS = 0x01
    #: The symbol count is 16 bits wide.
    LONG_COUNT = 0x02
    #: A trailing byte follows the flags.
    TRAILING_BYTE = 0x04
    #: Symbols are 16 bits wide and decode to two bytes each, low byte first.
    WIDE_SYMBOLS = 0x08
