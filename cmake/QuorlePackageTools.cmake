# Read by cpack before it builds a package. Without dpkg-shlibdeps (and file,
# which finds the programs among the packaged files) CPack would leave the
# runtime libraries out of the package's dependencies without failing.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool IN ITEMS dpkg-shlibdeps file)
        find_program(QUORLE_${tool}_PROGRAM ${tool})
        if(NOT QUORLE_${tool}_PROGRAM)
            message(FATAL_ERROR
                "${tool} is missing: scripts/install-package-tools.sh installs it")
        endif()
    endforeach()
endif()
