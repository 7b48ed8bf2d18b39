#!/usr/bin/env bash
# check-exports.sh BUILD_DIR MAN_PAGE
# Checks the shared library built in BUILD_DIR: its soname is libquorle.so.0
# and it exports the functions of quorle.h only: every defined dynamic symbol
# is quorle_* in version QUORLE_0 (or the version node itself), so no symbol
# of the internal code or of the C++ standard library leaks out. The
# functions it exports are those the SYNOPSIS of MAN_PAGE (quorle.3.in)
# names, no more and no fewer: a function exported and not documented fails.
set -euo pipefail
build=$1
page=$2

fail() {
    echo "$*" >&2
    exit 1
}

library=$(find "$build" -name 'libquorle.so.*.*' -type f | head -n 1)
[[ -n $library ]] || fail "no shared library libquorle.so.* in $build"

soname=$(readelf -dW "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ $soname == libquorle.so.0 ]] || fail "$library: soname '$soname', not libquorle.so.0"

symbols=$(nm -D --defined-only "$library" | awk '{ print $3 }')
others=$(grep -v -e '^quorle_[a-z0-9_]*@@QUORLE_0$' -e '^QUORLE_0$' <<<"$symbols" || true)
if [[ -n $others ]]; then
    echo "$library exports symbols other than quorle_* in QUORLE_0:" >&2
    echo "$others" >&2
    exit 1
fi
grep -q '^quorle_version_string@@QUORLE_0$' <<<"$symbols" ||
    fail "$library does not export quorle_version_string"
exported=$(sed -n 's/^\(quorle_[a-z0-9_]*\)@@QUORLE_0$/\1/p' <<<"$symbols" | sort -u)
documented=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | grep -o 'quorle_[a-z0-9_]*(' |
    tr -d '(' | sort -u)
undocumented=$(comm -23 <(echo "$exported") <(echo "$documented"))
missing=$(comm -13 <(echo "$exported") <(echo "$documented"))
[[ -z $undocumented ]] || fail "exported, not in the SYNOPSIS of $page:"$'\n'"$undocumented"
[[ -z $missing ]] || fail "in the SYNOPSIS of $page, not exported:"$'\n'"$missing"
echo "$(basename "$library") ($soname) exports $(grep -c '^quorle_' <<<"$symbols") functions, all quorle_* in QUORLE_0 and each in $(basename "$page")"
