#!/usr/bin/env bash
# check-install.sh BUILD_DIR EXPECTED_LIST VERSION SOURCE_DIR
# Installs BUILD_DIR into a scratch prefix and checks that the prefix holds
# exactly the files of EXPECTED_LIST (one path under the prefix a line), that
# each man page carries VERSION, and that the installed quorle decodes the
# shipped sample. (Building against the installed library is check-library.sh.)
set -euo pipefail
build=$1
expected=$2
version=$3
source=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

if ! diff -u --label expected --label installed "$expected" \
    <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); then
    echo "the install holds other files than the programs, the library and their files" >&2
    exit 1
fi

while read -r file; do
    case $file in
    */man1/*.1 | */man3/*.3)
        if ! head -n 1 "$prefix/$file" | grep -q "^\.TH .* \"[a-z-]* $version\""; then
            echo "$file: the .TH line does not carry version $version" >&2
            exit 1
        fi
        ;;
    bin/*)
        if [[ ! -x $prefix/$file ]]; then
            echo "$file is not executable" >&2
            exit 1
        fi
        ;;
    esac
done <"$expected"

"$prefix/bin/quorle" "$source/samples/sample.coded" "$prefix/sample.txt" >/dev/null
cmp "$prefix/sample.txt" "$source/samples/sample.txt"
echo "install holds $(wc -l <"$expected") files; installed quorle decodes the sample"
