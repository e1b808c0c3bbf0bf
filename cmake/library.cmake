# The VM library as it is installed for host programs: libqel.so.1 (its
# soname) and libqel.a, both made of the objects of qelcore, so that the
# programs, the tests and host programs run one and the same code. The shared
# library exports the C interface of qelvm.h alone (libqel.map) and depends on
# the C++ runtime itself, so a C host links it with -lqel and nothing else.
# The C interface: qelvm.h, and the debugging interface where the build has it.
set(QEL_PUBLIC_HEADERS ${CMAKE_SOURCE_DIR}/qel/interface/qelvm.h)
if(EXISTS ${CMAKE_SOURCE_DIR}/qel/interface/qeldebug.h)
  list(APPEND QEL_PUBLIC_HEADERS ${CMAKE_SOURCE_DIR}/qel/interface/qeldebug.h)
endif()

# The library's parts: qelcore and the static libraries it links (a host
# program links only libqel, so their objects are part of it).
set(qel_library_parts qelcore samefile)
set(qel_library_objects "")
foreach(part ${qel_library_parts})
  # Objects that go into a shared library are position-independent; without
  # semantic interposition the compiler still inlines and calls them
  # directly, as in a program.
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${part} PRIVATE -fno-semantic-interposition)
  endif()
  list(APPEND qel_library_objects $<TARGET_OBJECTS:${part}>)
endforeach()

set(qel_export_map ${CMAKE_CURRENT_LIST_DIR}/libqel.map)
add_library(qel_shared SHARED ${qel_library_objects})
target_link_options(qel_shared PRIVATE "LINKER:--version-script=${qel_export_map}")
set_target_properties(qel_shared PROPERTIES
  OUTPUT_NAME qel VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINKER_LANGUAGE CXX LINK_DEPENDS ${qel_export_map}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

add_library(qel_static STATIC ${qel_library_objects})
set_target_properties(qel_static PROPERTIES OUTPUT_NAME qel LINKER_LANGUAGE CXX
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# A static link of the library needs the C++ runtime, which a C host's
# compiler does not add by itself.
target_link_libraries(qel_static INTERFACE stdc++ m)

foreach(lib qel_shared qel_static)
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/qel/interface> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qel>)
endforeach()
# Installed as qel::qel and qel::qel_static.
set_target_properties(qel_shared PROPERTIES EXPORT_NAME qel)
