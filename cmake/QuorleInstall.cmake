# What `cmake --install` puts in place: each program in bin/ and its man page
# in share/man/man1/; the library libquorle, its headers, its CMake package,
# its pkg-config file and its man page; with QUORLE_PYTHON, the Python module.
# Each file belongs to one component, one Debian package each: `library` (the
# shared library), `development` (what building against it takes),
# `programs` and `python`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The files under the install prefix, one per line, kept so that a test can
# compare an install against the programs this build actually holds.
set(QUORLE_INSTALLED_FILES_LIST "${PROJECT_BINARY_DIR}/installed-files.txt")

function(quorle_record_installed)
    set_property(GLOBAL APPEND PROPERTY QUORLE_INSTALLED_FILES ${ARGN})
endfunction()

# quorle_find_library_from(TARGET DIR): TARGET, installed into DIR (a full
# path) and linked to the shared library, finds it where it is installed.
# Installed anywhere but in the system's own library folder, it finds it by a
# path from its own place, so that an install into any prefix runs as it is;
# in /usr (the Debian packages) it needs no search path.
function(quorle_find_library_from target dir)
    list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system)
    if(BUILD_SHARED_LIBS AND system EQUAL -1)
        file(RELATIVE_PATH libraries "${dir}" "${CMAKE_INSTALL_FULL_LIBDIR}")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${libraries}")
    endif()
endfunction()

# quorle_install_program(TARGET): installs the program TARGET and its man page,
# man/TARGET.1.in with the project's version filled in. The program finds the
# shared library in ../lib.
function(quorle_install_program target)
    quorle_find_library_from(${target} "${CMAKE_INSTALL_FULL_BINDIR}")
    set(page "${PROJECT_BINARY_DIR}/man/${target}.1")
    configure_file("${PROJECT_SOURCE_DIR}/man/${target}.1.in" "${page}" @ONLY)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT programs)
    quorle_record_installed(
        "${CMAKE_INSTALL_BINDIR}/${target}"
        "${CMAKE_INSTALL_MANDIR}/man1/${target}.1")
endfunction()

# quorle_install_library(TARGET OBJECTS...): installs the library TARGET
# (libquorle) as the exported target quorle::quorle, with the public headers,
# the CMake package files, quorle.pc and the quorle(3) man page. When TARGET
# is the shared library, libquorle.a is made of OBJECTS (every object of the
# library) and installed beside it for static links, as zlib's and zstd's are.
function(quorle_install_library target)
    set(cmakedir "${CMAKE_INSTALL_LIBDIR}/cmake/quorle")
    set(pkgconfigdir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
    # quorle.hpp needs C++20: a C++ consumer is compiled for it, a C one is not touched.
    target_compile_features(${target} INTERFACE cxx_std_20)
    install(TARGETS ${target} EXPORT quorleTargets
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
            COMPONENT library NAMELINK_COMPONENT development
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
    get_target_property(type ${target} TYPE)
    set(lib "${CMAKE_INSTALL_LIBDIR}/libquorle")
    if(type STREQUAL "SHARED_LIBRARY")
        add_library(${target}_static STATIC ${ARGN})
        set_target_properties(${target}_static PROPERTIES OUTPUT_NAME quorle LINKER_LANGUAGE CXX)
        install(TARGETS ${target}_static ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
                COMPONENT development)
        quorle_record_installed("${lib}.so" "${lib}.so.${PROJECT_VERSION_MAJOR}"
                                "${lib}.so.${PROJECT_VERSION}" "${lib}.a")
    else()
        quorle_record_installed("${lib}.a")
    endif()

    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/include/quorle/*.h"
         "${PROJECT_SOURCE_DIR}/include/quorle/*.hpp")
    install(FILES ${headers} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/quorle"
            COMPONENT development)
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        quorle_record_installed("${CMAKE_INSTALL_INCLUDEDIR}/quorle/${name}")
    endforeach()

    # find_package(quorle CONFIG): one target, quorle::quorle. The soname's
    # major version is the interface's, so any release of the same major
    # version will do.
    install(EXPORT quorleTargets NAMESPACE quorle:: DESTINATION "${cmakedir}"
            COMPONENT development)
    configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/quorleConfig.cmake.in"
        "${PROJECT_BINARY_DIR}/quorleConfig.cmake" INSTALL_DESTINATION "${cmakedir}")
    write_basic_package_version_file("${PROJECT_BINARY_DIR}/quorleConfigVersion.cmake"
        COMPATIBILITY SameMajorVersion)
    install(FILES "${PROJECT_BINARY_DIR}/quorleConfig.cmake"
                  "${PROJECT_BINARY_DIR}/quorleConfigVersion.cmake"
            DESTINATION "${cmakedir}" COMPONENT development)
    if(CMAKE_BUILD_TYPE)
        string(TOLOWER "${CMAKE_BUILD_TYPE}" config)
    else()
        set(config noconfig)
    endif()
    quorle_record_installed(
        "${cmakedir}/quorleConfig.cmake" "${cmakedir}/quorleConfigVersion.cmake"
        "${cmakedir}/quorleTargets.cmake" "${cmakedir}/quorleTargets-${config}.cmake")

    # pkg-config: installed into /usr, the plain paths, which pkg-config
    # leaves out of the flags as the system's own (`-lquorle` alone, as
    # zlib's and zstd's give); anywhere else, the prefix found from the
    # file's own place, so that the install tree can be moved. The choice is
    # made when installing, for the prefix of `cmake --install`.
    file(RELATIVE_PATH relative "/prefix/${pkgconfigdir}" "/prefix")
    foreach(variant IN ITEMS system relocatable)
        if(variant STREQUAL "system")
            set(QUORLE_PC_PREFIX "/usr")
        else()
            set(QUORLE_PC_PREFIX "\${pcfiledir}/${relative}")
        endif()
        configure_file("${PROJECT_SOURCE_DIR}/cmake/quorle.pc.in"
                       "${PROJECT_BINARY_DIR}/pkgconfig/${variant}/quorle.pc" @ONLY)
    endforeach()
    install(CODE "
        set(variant relocatable)
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            set(variant system)
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${pkgconfigdir}\" TYPE FILE
             FILES \"${PROJECT_BINARY_DIR}/pkgconfig/\${variant}/quorle.pc\")"
        COMPONENT development)
    quorle_record_installed("${pkgconfigdir}/quorle.pc")

    set(page "${PROJECT_BINARY_DIR}/man/quorle.3")
    configure_file("${PROJECT_SOURCE_DIR}/man/quorle.3.in" "${page}" @ONLY)
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man3" COMPONENT development)
    quorle_record_installed("${CMAKE_INSTALL_MANDIR}/man3/quorle.3")
endfunction()

# Written once every folder has declared its programs.
function(quorle_write_installed_files)
    get_property(files GLOBAL PROPERTY QUORLE_INSTALLED_FILES)
    list(SORT files)
    list(JOIN files "\n" content)
    file(CONFIGURE OUTPUT "${QUORLE_INSTALLED_FILES_LIST}" CONTENT "${content}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL quorle_write_installed_files)
