# The Debian packages: `cpack -G DEB` in a release build, or the `package`
# workflow preset (the release build configured for /usr, so that the library
# and its files go to Debian's lib/<multiarch>). They hold what
# `cmake --install` installs, under /usr, one package per install component
# (the first line of each description is the package's summary):
#   libquorle0     (library)      the shared library
#   libquorle-dev  (development)  headers, the .so link, quorle.pc, the CMake
#                                 package and quorle(3)
#   quorle         (programs)     the three programs and their man pages
#   python3-quorle (python)       the Python module quorle (with QUORLE_PYTHON,
#                                 as the package preset builds it)
# Before the packages are made, QuorlePackageFiles.cmake adds to each the
# files Debian asks for (copyright, changelog, lintian overrides) and gzips
# its man pages, and QuorlePackageLibrary.cmake checks the library's exports
# against its symbols file.
set(CPACK_PACKAGE_NAME quorle)
set(CPACK_PACKAGE_VENDOR "The quorle developers")
set(CPACK_PACKAGE_CONTACT "The quorle developers <quorle@example.org>")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development programs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the packaging's own version, 1 for each new release.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime libraries the programs and the library link are
# found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(QUORLE_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(quorle_format_description
"A coded file carries its code tree as a list of leaf depths, followed by
the codes of the symbols and an end-of-data code. From a damaged or
cut-short file the decoder keeps every byte decoded before the fault.")

# The packages named other than their source say which it is, as Debian's own
# do. libquorle0 and libquorle-dev of several architectures can be installed
# side by side (Multi-Arch: same, as zlib's, zstd's and libdeflate's are):
# every file they hold lies under lib/<multiarch> or is the same on every
# architecture. CPack 3.25 has no setting for the Multi-Arch field, and writes
# the Source field as it is given: the field goes in on the line after it.
set(quorle_multiarch_same "${CPACK_PACKAGE_NAME}\nMulti-Arch: same")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libquorle0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SOURCE "${quorle_multiarch_same}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
"library for files coded with a static Huffman code
libquorle decodes and encodes files coded with a static Huffman code, from
memory, through callbacks or as a stream fed in pieces, and lists the codes
of a file's header.

${quorle_format_description}

This package holds the shared library.")
# Its control files: the symbols file, so that packages built against the
# library depend on the release that introduced the newest function they
# call; the shlibs file, for tools that read no symbols file; ldconfig through
# dpkg's trigger. QuorlePackageLibrary.cmake checks the symbols file against
# the library's exports and sets the Depends (see there why CPack does not).
# CPack's own shlibs generation stays off: it looks at every package's shared
# objects, and warns that the Python module has no soname (a module has none).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(quorle_shlibs "${PROJECT_BINARY_DIR}/packaging/libquorle0/shlibs")
file(CONFIGURE OUTPUT "${quorle_shlibs}"
     CONTENT "libquorle ${PROJECT_VERSION_MAJOR} libquorle0 (>= ${QUORLE_DEB_VERSION})\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/libquorle0/symbols" "${quorle_shlibs}"
    "${PROJECT_SOURCE_DIR}/packaging/libquorle0/triggers")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquorle-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE "${quorle_multiarch_same}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libquorle0 (= ${QUORLE_DEB_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"development files for libquorle
libquorle decodes and encodes files coded with a static Huffman code.

${quorle_format_description}

This package holds the C header quorle/quorle.h and the C++ header
quorle/quorle.hpp, the link to the shared library, the pkg-config file, the
CMake package (find_package(quorle CONFIG), target quorle::quorle) and the
quorle(3) manual page.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quorle)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# The programs link libquorle.so.0 and are built with it: they go with the
# library of the same version. dpkg-shlibdeps finds the library in the build
# tree, where it belongs to no installed package, and leaves it to this line;
# the runtime libraries it still finds as for the library.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libquorle0 (= ${QUORLE_DEB_VERSION})")
get_target_property(quorle_library_dir libquorle BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${quorle_library_dir}")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
"decoder for files coded with a static Huffman code
quorle turns a file coded with a static Huffman code back into the bytes it
was made from and reports the bytes read and written, the time taken and the
rate; quorle-list shows what a coded file's header describes, and
quorle-encode makes coded files from any input.

${quorle_format_description}")

if(QUORLE_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quorle)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE "${CPACK_PACKAGE_NAME}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    # The extension module links libquorle.so.0 and is built with it, as the
    # programs are; and it is built for one Python version, the
    # interpreter's, as Debian's own extension modules depend on it.
    # dpkg-shlibdeps adds the C and C++ runtime libraries.
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "libquorle0 (= ${QUORLE_DEB_VERSION}), python3 (>= ${QUORLE_PYTHON_VERSION_MAJOR_MINOR}~), python3 (<< ${QUORLE_PYTHON_NEXT_MINOR})")
    # Byte-compiled on install and cleaned before removal, as dh_python3 does.
    set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
        "${PROJECT_SOURCE_DIR}/packaging/python3-quorle/postinst"
        "${PROJECT_SOURCE_DIR}/packaging/python3-quorle/prerm")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION
"Python module for files coded with a static Huffman code
The module quorle decodes and encodes files coded with a static Huffman code
from Python, over the library libquorle, in the manner of the zlib module:
quorle.decode and quorle.encode for bytes in memory, quorle.Decoder for data
fed in pieces, quorle.open for a coded file read as a binary file object that
decodes as it is read, and quorle.read_header and quorle.codes for what a
file's header describes. Decoding and encoding release the GIL.

${quorle_format_description}")
endif()

set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/QuorlePackageFiles.cmake"
                            "${PROJECT_SOURCE_DIR}/cmake/QuorlePackageLibrary.cmake")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/QuorlePackageTools.cmake")
# Read by QuorlePackageFiles.cmake and QuorlePackageLibrary.cmake.
set(CPACK_QUORLE_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

include(CPack)
