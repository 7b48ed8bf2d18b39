"""Fixtures of the Python tests: the shipped sample, coded files made by
quorle-encode, and the decoding of any coded bytes by the quorle program of
this build, the C library's own output and error to compare with."""

import os
import re
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("QUORLE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE_CODED = (SOURCE / "samples/sample.coded").read_bytes()
SAMPLE_TEXT = (SOURCE / "samples/sample.txt").read_bytes()


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set: run the tests through ctest")
    return path


def c_decode(coded, scratch):
    """What the quorle program writes for `coded`, and its error (None for none)."""
    coded_path, out_path = scratch / "in.coded", scratch / "out"
    coded_path.write_bytes(coded)
    run = subprocess.run([program("QUORLE_BINARY"), coded_path, out_path],
                         capture_output=True, text=True)
    output = out_path.read_bytes()
    if run.returncode == 0:
        return output, None
    match = re.fullmatch(r"error \((\d+)\): not a huffman encoded file\.\n", run.stderr)
    assert match, f"quorle failed otherwise: {run.stderr!r}"
    return output, int(match.group(1))


def c_encode(data, scratch, wide=False):
    """The coded file quorle-encode makes of `data`."""
    data_path, coded_path = scratch / "in", scratch / "out.coded"
    data_path.write_bytes(data)
    options = ["--wide"] if wide else []
    subprocess.run([program("QUORLE_ENCODE_BINARY"), *options, data_path, coded_path],
                   check=True, capture_output=True)
    return coded_path.read_bytes()


@pytest.fixture
def scratch(tmp_path):
    return tmp_path
