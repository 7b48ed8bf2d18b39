#!/usr/bin/env bash
# check-man-pages.sh lint|render DIR: checks every page DIR/*.1 (the programs)
# and DIR/*.3 (the library).
#   lint    groff -man -ww -z must print nothing
#   render  man -l must render the page with its NAME section
# Exits 77 (a skipped test) when the tool is not installed.
set -euo pipefail
mode=$1
dir=$2

tool=groff
[[ $mode == render ]] && tool=man
if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: scripts/install-package-tools.sh installs it"
    exit 77
fi

shopt -s nullglob
pages=("$dir"/*.1 "$dir"/*.3)
if ((${#pages[@]} == 0)); then
    echo "no man pages in $dir" >&2
    exit 1
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

failed=0
for page in "${pages[@]}"; do
    case $mode in
    lint)
        warnings=$(groff -man -ww -z "$page" 2>&1)
        if [[ -n $warnings ]]; then
            echo "$page:" >&2
            echo "$warnings" >&2
            failed=1
        fi
        ;;
    render)
        # man-db sends its own warnings to standard error; any of them is a fault.
        if ! text=$(MANWIDTH=80 man --warnings -P cat -l "$page" 2>"$errors"); then
            echo "$page: man -l failed" >&2
            failed=1
        elif [[ -s $errors ]]; then
            echo "$page:" >&2
            cat "$errors" >&2
            failed=1
        elif ! grep -q '^NAME$' <<<"$text"; then
            echo "$page: no NAME section in the rendered page" >&2
            failed=1
        fi
        ;;
    *)
        echo "usage: check-man-pages.sh lint|render DIR" >&2
        exit 2
        ;;
    esac
done
exit $failed
