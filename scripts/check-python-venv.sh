#!/usr/bin/env bash
# check-python-venv.sh BUILD_DIR
# Installs the Python package with pip into a fresh virtual environment, as a
# user of pip does (`pip install --no-build-isolation .` in python/, with
# Debian's setuptools, wheel and pybind11 seen through the system's site
# packages, nothing downloaded), then runs the Python tests against that
# install, with the programs of BUILD_DIR to compare with.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
if ! (cd "$source/python" &&
    "$work/venv/bin/pip" install --no-build-isolation --no-index . >"$work/pip.log" 2>&1); then
    cat "$work/pip.log" >&2
    echo "pip install --no-build-isolation . failed" >&2
    exit 1
fi

# From a folder of its own, so that `import quorle` finds the install, not python/quorle.
cd "$work"
installed=$("$work/venv/bin/python" -c 'import quorle; print(quorle.__file__)')
[[ $installed == "$work/venv/"* ]] || { echo "quorle imported from $installed" >&2; exit 1; }
QUORLE_BINARY=$build/bin/quorle QUORLE_ENCODE_BINARY=$build/bin/quorle-encode \
    QUORLE_SOURCE_DIR=$source PYTHONDONTWRITEBYTECODE=1 \
    "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/python/tests"
echo "pip installed quorle into a fresh virtual environment, and its tests pass there"
