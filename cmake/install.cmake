# What `cmake --install` lays into a prefix (GNUInstallDirs): the programs,
# the library with its header, pkg-config file and CMake package, the data
# folder share/qel (the runtime library, the Forth kernel, the sample and the
# examples) and the man pages (man/).
set(QEL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qel)
set(QEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qel)

install(TARGETS qel qel16 dosbuild dosrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qel-dap)
  install(TARGETS qel-dap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS qel_shared qel_static EXPORT qelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${QEL_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel)

# The data folder, laid out in the build tree too, so that the programs of
# the build find it beside them as the installed ones do (dosbuild --rtlib).
set(qel_data_files
  rtlib/rtlib.asm
  kernel/kernel.qel kernel/session.txt kernel/README.md
  sample/sample.qel
  examples/fib.qel examples/embed.c)
foreach(file ${qel_data_files})
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${file} DESTINATION ${QEL_DATA_DIR}/${folder})
  configure_file(${CMAKE_SOURCE_DIR}/${file} ${CMAKE_BINARY_DIR}/share/qel/${file} COPYONLY)
endforeach()

# pkg-config: relative to its own folder, so the file holds for any prefix.
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qel.pc.in ${CMAKE_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(CMakePackageConfigHelpers)
install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${QEL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/qelConfig.cmake INSTALL_DESTINATION ${QEL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qelConfig.cmake ${CMAKE_BINARY_DIR}/qelConfigVersion.cmake
  DESTINATION ${QEL_CMAKE_DIR})
