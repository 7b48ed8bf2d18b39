"""Builds the extension module quorle._quorle with the project's CMake build,
so that pip makes the same module as `cmake --build`: the library linked in
statically, for the interpreter pip runs. The version is the project's, from
the project() line of the top CMakeLists.txt."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent.parent


def project_version():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(quorle VERSION ([0-9.]+)", cmake).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake = os.environ.get("CMAKE", "cmake")
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run([cmake, "-S", str(SOURCE), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release", "-DQUORLE_PYTHON=ON",
                        "-DQUORLE_TESTS=OFF", "-DBUILD_SHARED_LIBS=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run([cmake, "--build", str(build), "--target", "quorle_python",
                        "--parallel", os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")],
                       check=True)
        target = Path(self.get_ext_fullpath(ext.name))
        built = build / "python" / "quorle" / target.name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    ext_modules=[Extension("quorle._quorle", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
