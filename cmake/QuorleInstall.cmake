# What `cmake --install` puts in place: each program in bin/ and its man page
# in share/man/man1/, nothing else of the build.
include(GNUInstallDirs)

# The files under the install prefix, one per line, kept so that a test can
# compare an install against the programs this build actually holds.
set(QUORLE_INSTALLED_FILES_LIST "${PROJECT_BINARY_DIR}/installed-files.txt")

# quorle_install_program(TARGET): installs the program TARGET and its man page,
# man/TARGET.1.in with the project's version filled in.
function(quorle_install_program target)
    set(page "${PROJECT_BINARY_DIR}/man/${target}.1")
    configure_file("${PROJECT_SOURCE_DIR}/man/${target}.1.in" "${page}" @ONLY)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    set_property(GLOBAL APPEND PROPERTY QUORLE_INSTALLED_FILES
        "${CMAKE_INSTALL_BINDIR}/${target}"
        "${CMAKE_INSTALL_MANDIR}/man1/${target}.1")
endfunction()

# Written once every folder has declared its programs.
function(quorle_write_installed_files)
    get_property(files GLOBAL PROPERTY QUORLE_INSTALLED_FILES)
    list(SORT files)
    list(JOIN files "\n" content)
    file(CONFIGURE OUTPUT "${QUORLE_INSTALLED_FILES_LIST}" CONTENT "${content}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL quorle_write_installed_files)
