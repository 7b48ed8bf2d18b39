#!/usr/bin/env bash
# check-release-install.sh SOURCE_DIR WORK_DIR
# Builds the release preset (the programs on the shared library) in
# WORK_DIR, with the Python module, installs it into a prefix of its own and
# runs the installed programs and module there: an install into any prefix
# must run as it is, with no LD_LIBRARY_PATH and no ldconfig.
set -euo pipefail
source=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
build=$work/build
prefix=$work/prefix
rm -rf "$prefix"

if ! { "${CMAKE:-cmake}" -S "$source" --preset release -B "$build" -DQUORLE_PYTHON=ON &&
    "${CMAKE:-cmake}" --build "$build" --parallel 4 &&
    "${CMAKE:-cmake}" --install "$build" --prefix "$prefix"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "the release build or its install failed" >&2
    exit 1
fi

env -u LD_LIBRARY_PATH "$prefix/bin/quorle" "$source/samples/sample.coded" "$work/sample.txt" >/dev/null
cmp "$work/sample.txt" "$source/samples/sample.txt"
env -u LD_LIBRARY_PATH "$prefix/bin/quorle-encode" "$source/samples/sample.txt" "$work/sample.coded" \
    >/dev/null
cmp "$work/sample.coded" "$source/samples/sample.coded"
env -u LD_LIBRARY_PATH "$prefix/bin/quorle-list" "$source/samples/sample.coded" >/dev/null
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
packages=$prefix/$(sed -n 's/^QUORLE_PYTHON_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
env -u LD_LIBRARY_PATH PYTHONPATH="$packages" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, quorle
assert quorle.__file__.startswith(sys.argv[1]), quorle.__file__
with open(sys.argv[2], "rb") as coded, open(sys.argv[3], "rb") as text:
    assert quorle.decode(coded.read()) == text.read()
' "$packages" "$source/samples/sample.coded" "$source/samples/sample.txt" ||
    { echo "the Python module installed in $prefix does not decode the sample" >&2 && exit 1; }
echo "the programs and the Python module installed in $prefix run on the library installed beside them"
