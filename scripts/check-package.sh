#!/usr/bin/env bash
# check-package.sh SOURCE_DIR WORK_DIR VERSION
# Makes the Debian packages of the package build in WORK_DIR/build (see
# build-package-tree.sh) with cpack and checks the four of them, libquorle0,
# libquorle-dev, quorle and python3-quorle: their fields and dependencies, that together they
# hold exactly what `cmake --install` installs (man pages gzipped), the files
# Debian asks for in each, the library's control files (its symbols file, and
# that the package build refuses one that differs from the exports), that
# lintian reports neither an error nor a warning, and, unpacked into a scratch
# root, that the programs and the Python module are hardened, run on the
# unpacked shared library with no search path of their own, and decode the
# shipped sample.
# Exits 77 (a skipped test) where the Debian packaging tools are missing.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(cd "$2" && pwd)
version=$3

for tool in dpkg dpkg-deb dpkg-shlibdeps file lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: scripts/install-package-tools.sh installs it"
        exit 77
    fi
done

fail() {
    echo "$*" >&2
    exit 1
}

build=$work/build
packages=$work/packages
root=$work/root
rm -rf "$packages" "$root"

log=$work/cpack.log
if ! "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$packages" >"$log" 2>&1; then
    cat "$log" >&2
    fail "cpack failed"
fi
if grep -q 'CMake Warning' "$log"; then
    cat "$log" >&2
    fail "cpack warns"
fi

arch=$(dpkg --print-architecture)
debian_version=$version-1
deb() { echo "$packages/${1}_${debian_version}_${arch}.deb"; }
packages_made=(libquorle0 libquorle-dev quorle python3-quorle)
for package in "${packages_made[@]}"; do
    [[ -f $(deb $package) ]] || fail "no package $(deb $package); cpack made: $(ls "$packages")"
done

# The package each installed file goes to.
owner() {
    case $1 in
    */libquorle.so.*) echo libquorle0 ;;
    bin/* | */man1/*) echo quorle ;;
    lib/python3/dist-packages/*) echo python3-quorle ;;
    *) echo libquorle-dev ;;
    esac
}

field() { dpkg-deb --field "$(deb "$1")" "$2"; }
for package in "${packages_made[@]}"; do
    file=$(deb $package)
    [[ $(field $package Package) == "$package" ]] || fail "$package: Package: $(field $package Package)"
    [[ $(field $package Version) == "$debian_version" ]] || fail "$package: Version: $(field $package Version)"
    [[ $(field $package Architecture) == "$arch" ]] || fail "$package: Architecture: $(field $package Architecture)"
    [[ -n $(field $package Maintainer) ]] || fail "$package: no Maintainer field"
    description=$(field $package Description)
    (($(wc -l <<<"$description") >= 3)) || fail "$package: no extended description: $description"

    # Its files: what the install puts in place for it, its man pages gzipped,
    # and Debian's copyright, changelog and lintian overrides.
    expected=$(while read -r path; do
        [[ $(owner "$path") == "$package" ]] || continue
        case $path in
        */man/*) echo "usr/$path.gz" ;;
        *) echo "usr/$path" ;;
        esac
    done <"$build/installed-files.txt"
        printf '%s\n' "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz" \
            "usr/share/lintian/overrides/$package")
    if ! diff -u --label expected --label packaged <(LC_ALL=C sort <<<"$expected") \
        <(dpkg-deb --fsys-tarfile "$file" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort); then
        fail "$package holds other files than expected"
    fi
done

# Dependencies: the runtime libraries computed by dpkg-shlibdeps, never written
# by hand.
for package in libquorle0 quorle python3-quorle; do
    depends=$(field $package Depends)
    for library in libc6 libstdc++6; do
        grep -q "\b$library\b" <<<"$depends" || fail "$package: Depends lacks $library: $depends"
    done
done
# The development files, and the programs built on the library, go with the
# library of the same version.
[[ $(field libquorle-dev Depends) == "libquorle0 (= $debian_version)" ]] ||
    fail "libquorle-dev: Depends: $(field libquorle-dev Depends)"
for package in quorle python3-quorle; do
    grep -q "\blibquorle0 (= $debian_version)" <<<"$(field $package Depends)" ||
        fail "$package: Depends lacks libquorle0 (= $debian_version): $(field $package Depends)"
done
# The module is built for the one Python version of the package build.
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
python_next=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % (sys.version_info[0], sys.version_info[1] + 1))')
grep -qF "python3 (>= $python_version~), python3 (<< $python_next)" <<<"$(field python3-quorle Depends)" ||
    fail "python3-quorle: Depends lacks the Python version: $(field python3-quorle Depends)"
declare -A section=([libquorle0]=libs [libquorle-dev]=libdevel [quorle]=utils [python3-quorle]=python)
declare -A multiarch=([libquorle0]=same [libquorle-dev]=same [quorle]=no [python3-quorle]=no)
for package in "${!section[@]}"; do
    [[ $(field "$package" Section) == "${section[$package]}" ]] ||
        fail "$package: Section: $(field "$package" Section)"
    [[ $(field "$package" Multi-Arch) == "${multiarch[$package]}" ]] ||
        fail "$package: Multi-Arch: '$(field "$package" Multi-Arch)', not '${multiarch[$package]}'"
done
# Packages of several architectures installed side by side share the files
# outside lib/<multiarch>, which must then be the same on each: the headers,
# the man pages and Debian's documents, nothing built.
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for package in libquorle0 libquorle-dev; do
    shared=$(dpkg-deb --fsys-tarfile "$(deb $package)" | tar -t | grep -v '/$' | sed 's|^\./||' |
        grep -Ev "^usr/(lib/$triplet|include/quorle|share/(man|doc|lintian))/" || true)
    [[ -z $shared ]] || fail "$package is Multi-Arch: same but holds, outside lib/$triplet: $shared"
done

# The library's control files: the symbols file and shlibs for the packages
# built against it, and ldconfig through a trigger alone, with no maintainer
# script (a postrm keeps a removed package in dpkg's "rc" state).
control=$work/control
rm -rf "$control"
dpkg-deb --control "$(deb libquorle0)" "$control"
cmp "$control/symbols" "$source/packaging/libquorle0/symbols" ||
    fail "libquorle0: its symbols file is not packaging/libquorle0/symbols"
[[ $(cat "$control/shlibs") == "libquorle 0 libquorle0 (>= $debian_version)" ]] ||
    fail "libquorle0 shlibs: $(cat "$control/shlibs")"
[[ $(cat "$control/triggers") == "activate-noawait ldconfig" ]] ||
    fail "libquorle0 triggers: $(cat "$control/triggers")"
scripts=$(cd "$control" && ls -d preinst postinst prerm postrm 2>/dev/null || true)
[[ -z $scripts ]] || fail "libquorle0 has maintainer scripts: $scripts"

# The package build checks the symbols file against the library's exports
# (cmake/QuorlePackageLibrary.cmake, run by cpack): it fails on a function
# missing from the file, on one the library does not export, and on a version
# above this release. Each case: the change to the file, then a word the
# failure names.
staging=$(dirname "$(echo "$packages"/_CPack_Packages/*/DEB/*/library)")
symbol_cases=(
    "/quorle_decode_bound@/d" "quorle_decode_bound"
    "\$a\\ quorle_decode_all@QUORLE_0 $version" "quorle_decode_all"
    "s/quorle_encode@QUORLE_0 .*/quorle_encode@QUORLE_0 $version.1/" "quorle_encode"
)
check_symbols() {
    local case=$work/symbols-case
    rm -rf "$case" && mkdir -p "$case/libquorle0" "$case/scratch"
    sed "$1" "$source/packaging/libquorle0/symbols" >"$case/libquorle0/symbols"
    "${CMAKE:-cmake}" -DCPACK_QUORLE_PACKAGING_DIR="$case" -DCPACK_PACKAGE_VERSION="$version" \
        -DCPACK_DEBIAN_PACKAGE_RELEASE=1 -DCPACK_TEMPORARY_DIRECTORY="$staging" \
        -DCPACK_TOPLEVEL_DIRECTORY="$case/scratch" -P "$source/cmake/QuorlePackageLibrary.cmake" 2>&1
}
check_symbols "" >/dev/null || fail "the package build refuses packaging/libquorle0/symbols as it is"
for ((i = 0; i < ${#symbol_cases[@]}; i += 2)); do
    edit=${symbol_cases[i]} name=${symbol_cases[i + 1]}
    if report=$(check_symbols "$edit"); then
        fail "the package build takes a symbols file edited with '$edit'"
    fi
    grep -q "$name" <<<"$report" || fail "the package build's refusal does not name $name: $report"
done

# lintian: no error, no warning (the few overrides say why, in
# packaging/lintian-overrides). Its complaint about running as root is not
# about the packages.
status=0
report=$(lintian --fail-on error,warning "$packages"/*.deb 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
if ((status != 0)) || grep -q '^[EW]: ' <<<"$report"; then
    echo "$report" >&2
    fail "lintian reports errors or warnings"
fi

for package in "${packages_made[@]}"; do
    dpkg -x "$(deb $package)" "$root"
    doc=$root/usr/share/doc/$package
    head -n 1 "$doc/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$package: the copyright file is not in the machine-readable format"
    grep -qx 'License: Expat' "$doc/copyright" || fail "$package: the copyright file names no license"
    zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^$package ($debian_version) " ||
        fail "$package: the changelog does not start with $package ($debian_version)"
done
# gzip -9n: no file name and no time stamp in the header, the same bytes on
# every build.
while read -r gz; do
    [[ $(head -c 8 "$gz" | od -An -tx1 | tr -d ' \n') == 1f8b080000000000 ]] ||
        fail "$gz is not compressed with gzip -n"
done < <(find "$root/usr/share" -name '*.gz')

# Built hardened, as distributions build theirs: the programs PIE, full RELRO,
# stack protector and fortified calls; the library with full RELRO.
# In /usr, none needs a library search path of its own.
for program in "$root"/usr/bin/*; do
    elf=$(readelf -hlWd --dyn-syms "$program")
    ! grep -q 'R\(UN\)\?PATH' <<<"$elf" || fail "$program has a library search path"
    grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not PIE"
    grep -q GNU_RELRO <<<"$elf" || fail "$program has no RELRO segment"
    grep -q BIND_NOW <<<"$elf" || fail "$program lacks BIND_NOW"
    grep -q __stack_chk_fail <<<"$elf" || fail "$program has no stack protector"
    grep -q '__[a-z]*printf_chk' <<<"$elf" || fail "$program is not fortified"
done
for library in "$root"/usr/lib/*/libquorle.so.*.* "$root"/usr/lib/python3/dist-packages/quorle/*.so; do
    elf=$(readelf -lWd "$library")
    ! grep -q 'R\(UN\)\?PATH' <<<"$elf" || fail "$library has a library search path"
    grep -q GNU_RELRO <<<"$elf" || fail "$library has no RELRO segment"
    grep -q BIND_NOW <<<"$elf" || fail "$library lacks BIND_NOW"
done
# The Python module links the shared library, and holds none of it.
module=$(echo "$root"/usr/lib/python3/dist-packages/quorle/_quorle*.so)
readelf -dW "$module" | grep -qF '(NEEDED)             Shared library: [libquorle.so.0]' ||
    fail "$module does not link libquorle.so.0"
copied=$(nm -D --defined-only "$module" | grep -c ' quorle_' || true)
((copied == 0)) || fail "$module holds $copied functions of the library"
# The unpacked quorle and Python module run on the unpacked library.
library_dir=$(dirname "$(echo "$root"/usr/lib/*/libquorle.so.0)")
LD_LIBRARY_PATH=$library_dir "$root/usr/bin/quorle" "$source/samples/sample.coded" "$work/sample.txt" \
    >/dev/null
cmp "$work/sample.txt" "$source/samples/sample.txt"
LD_LIBRARY_PATH=$library_dir PYTHONPATH=$root/usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -c '
import sys, quorle
assert quorle.__file__.startswith(sys.argv[1]), quorle.__file__
assert quorle.__version__ == sys.argv[2], quorle.__version__
with open(sys.argv[3], "rb") as coded, open(sys.argv[4], "rb") as text:
    assert quorle.decode(coded.read()) == text.read()
' "$root/usr/lib/python3/dist-packages" "$version" "$source/samples/sample.coded" \
    "$source/samples/sample.txt" || fail "the unpacked Python module does not decode the sample"
echo "${packages_made[*]} $debian_version: lintian clean; Depends of quorle:" \
    "$(field quorle Depends); of python3-quorle: $(field python3-quorle Depends);" \
    "the unpacked quorle and Python module decode the sample"
