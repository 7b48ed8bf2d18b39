#!/usr/bin/env bash
# Installs, from Debian's packages, whichever of the tools that check the man
# pages, build and check the Debian packages and the installed library and run
# the memcheck tests are missing, and GoogleTest, which every build of the
# tests needs; does nothing when all are there.
set -euo pipefail

declare -A packageOf=(
    [groff]=groff-base
    [man]=man-db
    [dpkg-shlibdeps]=dpkg-dev
    [file]=file
    [lintian]=lintian
    [pkg-config]=pkgconf
    [valgrind]=valgrind
)
missing=()
for tool in "${!packageOf[@]}"; do
    command -v "$tool" >/dev/null || missing+=("${packageOf[$tool]}")
done
# Libraries, known by their package.
for package in libgtest-dev; do
    dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q ' installed$' ||
        missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "installing ${missing[*]}"
if ((EUID != 0)); then
    echo "run as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
