#!/usr/bin/env bash
# check-package-install.sh SOURCE_DIR PACKAGE_DIR VERSION
# Installs the four Debian packages that check-package.sh made in PACKAGE_DIR
# on this system with apt-get, as a user would, and checks them there: dpkg's
# ldconfig trigger makes the library found, the installed quorle and the
# installed Python module (imported as root, so that it leaves its byte code
# beside it) decode the shipped sample, and a program built against the
# library depends, through its symbols file, on the release that introduced
# the functions it calls. Then `apt-get remove` must leave nothing: no file,
# no package in dpkg's "rc" state (dpkg keeps a removed package there, for
# `apt-get purge` to finish, while it has a postrm or conffiles), no library
# in ldconfig's cache.
# Exits 77 (a skipped test) unless run as root with apt-get, or when one of
# the packages is installed already: that one is not this test's to remove.
set -euo pipefail
source=$(cd "$1" && pwd)
packages=$(cd "$2" && pwd)
version=$3

if ((EUID != 0)) || ! command -v apt-get >/dev/null; then
    echo "installing the packages takes root and apt-get"
    exit 77
fi
# One such run at a time on this machine, whichever checkout it comes from:
# another one's packages are not this one's to find or to remove.
exec 9>/run/lock/quorle-package-install
flock -w 900 9 || { echo "another run has held the package install for 15 minutes" >&2 && exit 1; }
names=(libquorle0 libquorle-dev quorle python3-quorle)
known() { dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null; }
for package in "${names[@]}"; do
    if status=$(known $package); then
        echo "$package is on this system already ($status): not this test's to remove"
        exit 77
    fi
done
module_dir=/usr/lib/python3/dist-packages/quorle
if [[ -e $module_dir ]]; then
    echo "$module_dir is on this system already: not this test's to remove"
    exit 77
fi

fail() {
    echo "$*" >&2
    exit 1
}

work=$(mktemp -d)
# Whatever happens, the system is left as it was found.
cleanup() {
    local package installed=()
    for package in "${names[@]}"; do
        if known $package >/dev/null; then installed+=($package); fi
    done
    if ((${#installed[@]} > 0)); then
        apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${installed[@]}" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Other package operations on the machine hold dpkg's lock for a while.
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2 && fail "apt-get $* failed"; }
}
arch=$(dpkg --print-architecture)
debs=()
for package in "${names[@]}"; do
    debs+=("$packages/${package}_$version-1_$arch.deb")
done
apt install --no-install-recommends "${debs[@]}"

files=$(for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
    grep -v '/$' | sed 's|^\.||' | LC_ALL=C sort)
while read -r file; do
    [[ -e $file ]] || fail "$file is not installed"
done <<<"$files"

# The cache is read whole before it is searched: grep -q leaves at the first
# match, and ldconfig, still writing, would die of SIGPIPE and fail the pipe.
cache=$(ldconfig -p)
grep -q 'libquorle\.so\.0 ' <<<"$cache" || fail "ldconfig's cache has no libquorle.so.0"
(cd "$work" && /usr/bin/quorle "$source/samples/sample.coded" sample.txt >/dev/null) ||
    fail "the installed quorle failed"
cmp "$work/sample.txt" "$source/samples/sample.txt"
(cd "$work" && env -u PYTHONPATH -u PYTHONDONTWRITEBYTECODE /usr/bin/python3 -c '
import sys, quorle
assert quorle.__file__.startswith("/usr/lib/python3/dist-packages/"), quorle.__file__
with open(sys.argv[1], "rb") as coded, open(sys.argv[2], "rb") as text:
    assert quorle.decode(coded.read()) == text.read()
' "$source/samples/sample.coded" "$source/samples/sample.txt") ||
    fail "the installed Python module does not decode the sample"

# dpkg-shlibdeps reads the installed symbols file (the shlibs file would give
# the Debian revision as well).
mkdir "$work/debian" && touch "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O /usr/bin/quorle 2>&1)
grep -qE "libquorle0 \(>= ${version//./\\.}\)(,|$)" <<<"$depends" ||
    fail "a program on the installed library gets: $depends"

apt remove "${names[@]}"
for package in "${names[@]}"; do
    if status=$(known $package); then
        fail "$package is left in the state '$status' once removed"
    fi
done
left=$(while read -r file; do [[ ! -e $file ]] || echo "$file"; done <<<"$files")
[[ -z $left ]] || fail "files left once removed: $left"
left=$(find "$module_dir" 2>/dev/null || true)
[[ -z $left ]] || fail "left in the Python module's folder once removed: $left"
cache=$(ldconfig -p)
! grep -q 'libquorle\.so' <<<"$cache" || fail "ldconfig's cache keeps libquorle once removed"
echo "${names[*]} $version-1: installed and run; removed, nothing is left for a purge"
