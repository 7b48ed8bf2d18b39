#!/usr/bin/env bash
# check-release-install.sh SOURCE_DIR WORK_DIR
# Builds the release preset (the programs on the shared library) in
# WORK_DIR, installs it into a prefix of its own and runs the installed
# programs there: an install into any prefix must run as it is, with no
# LD_LIBRARY_PATH and no ldconfig.
set -euo pipefail
source=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
build=$work/build
prefix=$work/prefix
rm -rf "$prefix"

if ! { "${CMAKE:-cmake}" -S "$source" --preset release -B "$build" &&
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
echo "the programs installed in $prefix run on the library installed beside them"
