#!/usr/bin/env bash
# check-package.sh SOURCE_DIR WORK_DIR VERSION
# Builds the release configuration of SOURCE_DIR in WORK_DIR, makes its Debian
# package with cpack, checks the package's name, version, architecture,
# fields, dependencies and files, unpacks it into a scratch root with dpkg -x
# and runs the unpacked quorle on the shipped sample.
# Exits 77 (a skipped test) where the Debian packaging tools are missing.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$2
version=$3

for tool in dpkg dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: scripts/install-package-tools.sh installs it"
        exit 77
    fi
done

fail() {
    echo "$*" >&2
    exit 1
}

mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$work/build
packages=$work/packages
root=$work/root
rm -rf "$packages" "$root"

# Runs a step with its output kept in WORK_DIR/STEP.log, shown if it fails.
step() {
    local log=$work/$1.log
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "$* failed"
    fi
}

# The release preset, in a build folder of its own.
step configure "${CMAKE:-cmake}" -S "$source" --preset release -B "$build"
step build "${CMAKE:-cmake}" --build "$build" --parallel 4
step cpack "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$packages"

arch=$(dpkg --print-architecture)
deb=$packages/quorle_${version}_${arch}.deb
[[ -f $deb ]] || fail "no package $deb; cpack made: $(ls "$packages")"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == quorle ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer field"
description=$(field Description)
(($(wc -l <<<"$description") >= 2)) || fail "no long description: $description"
# Computed by dpkg-shlibdeps from the programs, never written by hand.
depends=$(field Depends)
for library in libc6 libstdc++6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

if ! diff -u --label expected --label packaged \
    <(sed 's|^|usr/|' "$build/installed-files.txt") \
    <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort); then
    fail "the package holds other files than the programs and their man pages"
fi

dpkg -x "$deb" "$root"
# Built hardened, as distributions build theirs: PIE, full RELRO, stack
# protector and fortified calls.
for program in "$root"/usr/bin/*; do
    elf=$(readelf -hlWd --dyn-syms "$program")
    grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not PIE"
    grep -q GNU_RELRO <<<"$elf" || fail "$program has no RELRO segment"
    grep -q BIND_NOW <<<"$elf" || fail "$program lacks BIND_NOW"
    grep -q __stack_chk_fail <<<"$elf" || fail "$program has no stack protector"
    grep -q '__[a-z]*printf_chk' <<<"$elf" || fail "$program is not fortified"
done
"$root/usr/bin/quorle" "$source/samples/sample.coded" "$work/sample.txt" >/dev/null
cmp "$work/sample.txt" "$source/samples/sample.txt"
echo "$(basename "$deb"): Depends: $depends; its quorle decodes the sample"
