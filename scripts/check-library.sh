#!/usr/bin/env bash
# check-library.sh SOURCE_DIR BUILD_DIR VERSION
# Installs the shared library of BUILD_DIR into a scratch prefix and builds
# the C and the C++ programs of tests/install against it: with CMake's
# find_package (CMAKE_PREFIX_PATH), with pkg-config, and linked statically
# (`-static` with `pkg-config --static --libs`). Each build of each program
# decodes the shipped sample (no error, the whole text) and a copy cut in the
# middle of its body (error 0, and the bytes it gives are the start of the
# text), and reports the library's version. Then: quorle.hpp refuses C++17
# with its own one-line message, and quorle.pc installed into /usr gives the
# plain flags.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$2
version=$3

for tool in cc c++ pkg-config file; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed"
        exit 77
    fi
done

fail() {
    echo "$*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

text=$source/samples/sample.txt
sample=$source/samples/sample.coded
cut=$work/cut.coded
head -c $(($(stat -c %s "$sample") * 2 / 3)) "$sample" >"$cut"

# check PROGRAM: runs it on the sample and on the cut copy.
check() {
    local program=$1 out=$work/out report
    report=$("$program" "$sample" "$out") || fail "$program failed on the sample"
    [[ $report == "quorle $version"$'\n'"error -1" ]] || fail "$program on the sample: $report"
    cmp "$out" "$text" || fail "$program: the sample decoded to other bytes"

    report=$("$program" "$cut" "$out") || fail "$program failed on the cut sample"
    [[ $report == "quorle $version"$'\n'"error 0" ]] || fail "$program on the cut sample: $report"
    local size
    size=$(stat -c %s "$out")
    ((size > 0 && size < $(stat -c %s "$text"))) ||
        fail "$program kept $size bytes of the cut sample"
    cmp -n "$size" "$out" "$text" || fail "$program: the cut sample's bytes are not the text's start"
}

# find_package(quorle CONFIG) from a project of its own.
"${CMAKE:-cmake}" -S "$source/tests/install" -B "$work/cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; fail "configuring against the installed package failed"; }
"${CMAKE:-cmake}" --build "$work/cmake" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; fail "building against the installed package failed"; }
check "$work/cmake/decode_c"
check "$work/cmake/decode_cxx"

# pkg-config, from wherever the install put quorle.pc.
pc=$(find "$prefix" -name quorle.pc)
[[ -n $pc ]] || fail "no quorle.pc in the install"
export PKG_CONFIG_PATH=${pc%/quorle.pc}
[[ $(pkg-config --modversion quorle) == "$version" ]] ||
    fail "pkg-config --modversion quorle: $(pkg-config --modversion quorle)"
read -ra flags <<<"$(pkg-config --cflags --libs quorle)"
cc -std=c11 -Wall -Werror "$source/tests/install/decode.c" "${flags[@]}" -o "$work/decode_c"
c++ -std=c++20 -Wall -Werror "$source/tests/install/decode.cpp" "${flags[@]}" -o "$work/decode_cxx"
libdir=$(pkg-config --variable=libdir quorle)
LD_LIBRARY_PATH=$libdir check "$work/decode_c"
LD_LIBRARY_PATH=$libdir check "$work/decode_cxx"

# A static link, with libquorle.a and the libraries of Libs.private.
read -ra static <<<"$(pkg-config --cflags --static --libs quorle)"
cc -static -std=c11 -Wall -Werror "$source/tests/install/decode.c" "${static[@]}" \
    -o "$work/decode_static"
file "$work/decode_static" | grep -q 'statically linked' ||
    fail "decode_static is not statically linked: $(file "$work/decode_static")"
check "$work/decode_static"

# C++17 meets the header's #error, which says what it needs.
includedir=$(pkg-config --variable=includedir quorle)
if c++ -std=c++17 -fsyntax-only -I"$includedir" -x c++ - <<<'#include <quorle/quorle.hpp>' \
    2>"$work/cxx17.log"; then
    fail "quorle.hpp compiled as C++17"
fi
grep -q '#error "quorle.hpp needs C++20' "$work/cxx17.log" ||
    { cat "$work/cxx17.log" >&2; fail "C++17 did not get quorle.hpp's #error"; }

# Under /usr (as the Debian package installs it), quorle.pc holds the plain
# paths: no flags but the library's name.
DESTDIR=$work/root "${CMAKE:-cmake}" --install "$build" --prefix /usr --component development \
    >/dev/null
pc=$(find "$work/root" -name quorle.pc)
grep -q '^prefix=/usr$' "$pc" || fail "quorle.pc under /usr: $(grep '^prefix=' "$pc")"
flags=$(PKG_CONFIG_PATH=${pc%/quorle.pc} pkg-config --cflags --libs quorle)
[[ $(echo $flags) == "-lquorle" ]] || fail "pkg-config --cflags --libs quorle under /usr: $flags"
echo "C and C++ programs built with find_package, pkg-config and statically decode the" \
    "sample and a cut copy; C++17 gets the header's #error; quorle.pc under /usr is plain"
