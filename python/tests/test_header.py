"""quorle.read_header and quorle.codes: the fields and codes quorle-list
prints, a header's errors, and a deep tree listed in batches."""

import struct

import pytest

import quorle
from conftest import SAMPLE_CODED
from test_decode import WORKED_HEADER


def test_worked_header_fields_and_codes():
    header = quorle.read_header(WORKED_HEADER + b"\x58")
    assert header == quorle.Header(flags=0, trailing_byte=None, symbol_count=2, end_index=2,
                                   end_length=2, leaf_count=3, deepest_code=2, end_in_tree=True,
                                   header_bits=88)
    with pytest.raises(AttributeError):
        header.flags = 1  # frozen
    assert list(quorle.codes(WORKED_HEADER)) == [(0, 0x61, "0"), (1, 0x62, "10"), (2, None, "11")]


def test_trailing_byte_and_unreachable_end_leaf():
    # Four symbols fill depth 2; the end-of-data entry follows, outside the tree.
    coded = bytes([0x04, 0x7A, 0x03, 0, 0, 0, 4, 3, 0x61, 2, 0x62, 2, 0x63, 2, 0x64, 2])
    header = quorle.read_header(coded)
    assert (header.trailing_byte, header.leaf_count, header.end_in_tree) == (0x7A, 4, False)
    assert [code for _, _, code in quorle.codes(coded)] == ["00", "01", "10", "11"]


@pytest.mark.parametrize("coded,code", [
    (b"", 0),
    (WORKED_HEADER[:6], 0),
    (bytes([0, 0, 0, 0, 0, 1, 0, 0x78, 1]), 100),  # the end leaf at depth 0
    (bytes([0, 0, 0, 0, 0, 5, 1, 0x78, 1]), 100),  # the end index past the leaves
])
def test_header_errors_raise_at_once(coded, code):
    for function in (quorle.read_header, quorle.codes):
        with pytest.raises(quorle.DecodeError) as raised:
            function(coded)
        assert (raised.value.code, raised.value.partial) == (code, b"")


def chain_header(depth):
    """A chain `depth` levels deep: symbol i on i ones and a zero, the end leaf on ones only."""
    header = struct.pack(">BHIH", 0x0B, depth - 1, depth, depth)
    return header + b"".join(struct.pack(">HH", i, min(i + 1, depth)) for i in range(depth))


def test_deep_tree_is_listed_whole_in_batches():
    depth = 3000  # 4.5 million characters of codes: several batches
    listed = 0
    for index, symbol, code in quorle.codes(chain_header(depth)):
        if symbol is None:
            assert (index, code) == (depth, "1" * depth)
        else:
            assert (index, code) == (symbol, "1" * min(symbol, depth - 1) + "0")
        listed += 1
    assert listed == depth + 1


def test_listing_left_early_stops_its_thread():
    for _ in range(20):
        codes = quorle.codes(chain_header(3000))
        assert next(codes) == (0, 0, "0")
        del codes  # the lister waiting on a full batch must let go
    assert len(list(quorle.codes(SAMPLE_CODED))) == quorle.read_header(SAMPLE_CODED).leaf_count
