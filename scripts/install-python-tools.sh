#!/usr/bin/env bash
# Installs, from Debian's packages, whatever building and testing the Python
# module (QUORLE_PYTHON, on in the dev and package presets) needs and is
# missing: Debian's Python 3 with its headers, pybind11 and pytest, and for
# the install with pip into a virtual environment (check-python-venv.sh)
# venv, setuptools and wheel. The module
# is built for /usr/bin/python3, which may not be the python3 first on PATH.
# Does nothing when all are there.
set -euo pipefail

python=/usr/bin/python3
declare -A packageOf=(
    [python3]=python3
    [python3-dev]=python3-dev
    [pybind11]=python3-pybind11
    [pybind11-dev]=pybind11-dev
    [pytest]=python3-pytest
    [venv]=python3-venv
    [setuptools]=python3-setuptools
    [wheel]=python3-wheel
)
has() {
    case $1 in
    python3) [[ -x $python ]] ;;
    python3-dev) [[ -x $python ]] && [[ -f $("$python" -c 'import sysconfig; print(sysconfig.get_path("include"))')/Python.h ]] ;;
    pybind11-dev) [[ -f /usr/include/pybind11/pybind11.h ]] ;;
    pybind11 | pytest | setuptools | wheel) [[ -x $python ]] && "$python" -c "import $1" 2>/dev/null ;;
    venv) compgen -G '/usr/share/python-wheels/pip-*.whl' >/dev/null ;; # what ensurepip installs
    esac
}
missing=()
for what in python3 python3-dev pybind11 pybind11-dev pytest venv setuptools wheel; do
    has "$what" || missing+=("${packageOf[$what]}")
done
((${#missing[@]} == 0)) && exit 0

echo "installing ${missing[*]}"
if ((EUID != 0)); then
    echo "run as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
