#!/usr/bin/env bash
# build-package-tree.sh SOURCE_DIR BUILD_DIR
# Configures SOURCE_DIR with the package preset (the release build laid out
# for /usr, with the shared library) in BUILD_DIR and builds it: the build the
# Debian packages, the installed library and its exports are checked on.
set -euo pipefail
source=$1
build=$2

mkdir -p "$build"
log=$build/../build-package-tree.log
if ! { "${CMAKE:-cmake}" -S "$source" --preset package -B "$build" &&
    "${CMAKE:-cmake}" --build "$build" --parallel 4; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "the package build failed" >&2
    exit 1
fi
echo "built $build"
