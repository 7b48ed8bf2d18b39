# Run by cpack once every component is installed into its staging folder and
# before the packages are made: what libquorle0 needs of the shared library
# itself.
#
# - The library's exports must be exactly those of
#   packaging/libquorle0/symbols, which goes into the package as its symbols
#   file: dpkg-gensymbols -c4 fails on a function exported and not listed,
#   listed and not exported, or on another library. A function added to
#   quorle.h needs one line there, ` NAME@QUORLE_0 VERSION`, VERSION being the
#   release that first has it. No line may name a version above this one:
#   dpkg-gensymbols skips such lines, and a package built against one would
#   ask for a libquorle0 that does not exist yet.
# - Its Depends: the C and C++ runtime libraries, from dpkg-shlibdeps. CPack
#   runs it only on packages it also gives a postinst and a postrm running
#   ldconfig, and this package runs ldconfig through its trigger instead (a
#   postrm would keep it in the "rc" state once removed), so CPack does not
#   look at this package's files and this script sets its Depends.
set(quorle_symbols "${CPACK_QUORLE_PACKAGING_DIR}/libquorle0/symbols")
set(quorle_package_version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(quorle_library_root "${CPACK_TEMPORARY_DIRECTORY}/library")
file(GLOB_RECURSE quorle_library "${quorle_library_root}/*/libquorle.so.*.*")
list(LENGTH quorle_library count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "libquorle0: expected one libquorle.so.*.* in ${quorle_library_root}, "
            "found: ${quorle_library}")
endif()

foreach(tool IN ITEMS dpkg-gensymbols dpkg-shlibdeps)
    find_program(QUORLE_${tool}_PROGRAM ${tool})
    if(NOT QUORLE_${tool}_PROGRAM)
        message(FATAL_ERROR "${tool} is missing: scripts/install-package-tools.sh installs it")
    endif()
endforeach()

file(STRINGS "${quorle_symbols}" quorle_symbol_lines REGEX "^ ")
foreach(line IN LISTS quorle_symbol_lines)
    if(NOT line MATCHES "^ ([^ ]+) ([0-9][0-9.]*)$")
        message(FATAL_ERROR "${quorle_symbols}: not ' NAME@QUORLE_0 VERSION': '${line}'")
    endif()
    if(CMAKE_MATCH_2 VERSION_GREATER CPACK_PACKAGE_VERSION)
        message(FATAL_ERROR "${quorle_symbols}: ${CMAKE_MATCH_1} is given version "
                "${CMAKE_MATCH_2}, above this release's ${CPACK_PACKAGE_VERSION}")
    endif()
endforeach()

set(quorle_scratch "${CPACK_TOPLEVEL_DIRECTORY}/libquorle0-control")
file(REMOVE_RECURSE "${quorle_scratch}")
file(MAKE_DIRECTORY "${quorle_scratch}/debian")
execute_process(
    COMMAND "${QUORLE_dpkg-gensymbols_PROGRAM}" -plibquorle0 "-v${quorle_package_version}" -c4
            "-e${quorle_library}" "-I${quorle_symbols}" "-O${quorle_scratch}/symbols"
    WORKING_DIRECTORY "${quorle_scratch}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE difference ERROR_VARIABLE errors)
if(failed)
    # dpkg-gensymbols's own diff, as it wrote it: + exported and not listed,
    # - listed and not exported.
    message("${difference}${errors}")
    message(FATAL_ERROR "libquorle0: the library's exports differ from ${quorle_symbols}: "
            "a function added to quorle.h is one line there, ' NAME@QUORLE_0 VERSION', "
            "VERSION the first release that has it")
endif()

# dpkg-shlibdeps reads debian/control, which may be empty.
file(TOUCH "${quorle_scratch}/debian/control")
execute_process(
    COMMAND "${QUORLE_dpkg-shlibdeps_PROGRAM}" -O "${quorle_library}"
    WORKING_DIRECTORY "${quorle_scratch}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE substvars ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT substvars MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "libquorle0: dpkg-shlibdeps failed on ${quorle_library}:\n${errors}")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${quorle_scratch}")
