# Run by cpack once every component is installed into its staging folder and
# before the packages are made: adds to each package the files Debian asks for,
# /usr/share/doc/PACKAGE/copyright and changelog.Debian.gz and the package's
# lintian overrides (each with the reason for it), and gzips the man pages. Both gzip -9n, so that a rebuild gives the same bytes.
function(quorle_gzip file)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip -9n ${file} failed")
    endif()
endfunction()

set(QUORLE_DEB_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER "${component}" upper)
    set(PACKAGE "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
    set(VERSION "${QUORLE_DEB_VERSION}")
    set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
    if(NOT IS_DIRECTORY "${root}")
        message(FATAL_ERROR "no staging folder ${root} for ${PACKAGE}")
    endif()

    file(GLOB_RECURSE pages "${root}/share/man/*")
    foreach(page IN LISTS pages)
        quorle_gzip("${page}")
    endforeach()

    set(doc "${root}/share/doc/${PACKAGE}")
    file(MAKE_DIRECTORY "${doc}")
    file(COPY_FILE "${CPACK_QUORLE_PACKAGING_DIR}/copyright" "${doc}/copyright")
    configure_file("${CPACK_QUORLE_PACKAGING_DIR}/changelog.Debian.in" "${doc}/changelog.Debian"
                   @ONLY)
    quorle_gzip("${doc}/changelog.Debian")
    set(overrides "${root}/share/lintian/overrides")
    file(MAKE_DIRECTORY "${overrides}")
    file(COPY_FILE "${CPACK_QUORLE_PACKAGING_DIR}/lintian-overrides/${PACKAGE}"
         "${overrides}/${PACKAGE}")
    # The modes dpkg expects, whatever the umask.
    file(CHMOD_RECURSE "${root}/share/doc" "${root}/share/lintian"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
endforeach()
