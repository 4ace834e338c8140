# Installs the library, its header, the host, a CMake package and a pkg-config file. They refer to
# each other by relative paths, so the installed tree works under any prefix and can be moved.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/rizid)

install(TARGETS rizid EXPORT rizid INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/rizid TYPE INCLUDE)

file(RELATIVE_PATH bindir_to_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(rizid-encode PROPERTIES INSTALL_RPATH "$ORIGIN/${bindir_to_libdir}")
install(TARGETS rizid-encode)

install(EXPORT rizid NAMESPACE rizid:: FILE rizid-config.cmake DESTINATION ${package_dir})
write_basic_package_version_file(rizid-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rizid-config-version.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH libdir_to_includedir ${CMAKE_INSTALL_FULL_LIBDIR}
     ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/rizid.pc.in rizid.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rizid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
