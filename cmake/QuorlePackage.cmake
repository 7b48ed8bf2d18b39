# The Debian package: `cpack -G DEB` in a release build, or the `package`
# workflow preset. It holds what `cmake --install` installs, under /usr.
set(CPACK_PACKAGE_NAME quorle)
set(CPACK_PACKAGE_VENDOR "The quorle developers")
set(CPACK_PACKAGE_CONTACT "The quorle developers <quorle@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder for files coded with a static Huffman code")
set(CPACK_PACKAGE_DESCRIPTION
    "quorle turns a file coded with a static Huffman code back into the bytes it
was made from. The coded file carries the code tree as a list of leaf depths,
followed by the codes of the symbols and an end-of-data code.

After a complete run quorle reports the bytes read and written, the time
taken and the rate. From a damaged or cut-short file it keeps every byte
decoded before the fault.")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime libraries the programs link are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/QuorlePackageTools.cmake")

include(CPack)
