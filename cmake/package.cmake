# `cpack -G DEB` in the build folder: one Debian package of what
# `cmake --install` lays out, under /usr. Its dependencies: the shared
# libraries of the programs and of libqel (found by dpkg-shlibdeps, unicorn's
# among them), and nasm, which dosbuild runs to assemble.
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qel toolkit")
set(CPACK_PACKAGE_CONTACT "qel toolkit <qel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "register virtual machine: assembler, interpreter, DOS road and C library")
set(CPACK_PACKAGE_DESCRIPTION
    "qel assembles programs of a small register virtual machine and runs, traces\n\
or debugs them; it also writes them as TASM text for DOS, which dosbuild links\n\
with the runtime library into a DOS executable that dosrun runs here. The\n\
package holds the programs qel, qel16, dosbuild, dosrun and the debug adapter\n\
qel-dap, the library libqel (shared and static) with its headers, pkg-config\n\
file and CMake package, the man pages, and under /usr/share/qel the runtime\n\
library, the Forth kernel, the sample and the examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Without dpkg-shlibdeps (Debian's dpkg-dev) the same dependencies, named.
find_program(QEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "nasm")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libunicorn2, nasm")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
