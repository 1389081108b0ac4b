# cmake --install: the layout of a distribution package.
#
#   include/sntrup761avx/*.h              the public headers (never at the top of include/:
#                                         the family headers have generic names)
#   lib/libsntrup761avx.so.0.x.y          the shared library, SONAME libsntrup761avx.so.0
#   lib/libsntrup761avx.a                 the main archive
#   lib/sntrup761avx/lib*.a               the archives that go with it: the random-byte
#                                         sources and the default declassify (generic names,
#                                         so in a directory of their own)
#   lib/cmake/sntrup761avx/               the CMake package (find_package(sntrup761avx))
#   lib/pkgconfig/sntrup761avx.pc         pkg-config, shared library
#   lib/pkgconfig/sntrup761avx-static.pc  pkg-config, archives
#   bin/sntrup761, bin/sntrup761-speed,   the tools
#   bin/sntrup761-handshakes
#   lib/ossl-modules/sntrup761avx.so      the OpenSSL provider module (provider/CMakeLists.txt)
#   libexec/sntrup761avx/nowstamp         the timestamp program (a generic name)
#
# (lib is CMAKE_INSTALL_LIBDIR.)  The CMake and pkg-config files locate the
# prefix relative to themselves, so the tree can be installed with any
# --prefix or DESTDIR and moved.
include(CMakePackageConfigHelpers)

set(SNTRUP_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sntrup761avx)
set(SNTRUP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/sntrup761avx)
set(SNTRUP_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(GLOB _public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sntrup761avx COMPONENT Development)
# The same layout in the build tree: build/include/sntrup761avx/*.h, so that
# a program built against the build tree includes <sntrup761avx/sntrup761.h>
# as it does against an installation (copied again whenever a header changes).
foreach(_header IN LISTS _public_headers)
  get_filename_component(_name ${_header} NAME)
  configure_file(${_header} ${PROJECT_BINARY_DIR}/include/sntrup761avx/${_name} COPYONLY)
endforeach()

install(TARGETS sntrup761avx_shared
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
install(TARGETS sntrup761avx ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(TARGETS randombytes_fast randombytes_known crypto_declassify
  ARCHIVE DESTINATION ${SNTRUP_INSTALL_PRIVATE_LIBDIR} COMPONENT Development)
install(TARGETS sntrup761 sntrup761-speed sntrup761-handshakes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(TARGETS nowstamp RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sntrup761avx COMPONENT Runtime)

# The CMake package.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sntrup761avxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install/sntrup761avxConfig.cmake
  INSTALL_DESTINATION ${SNTRUP_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR SNTRUP_INSTALL_PRIVATE_LIBDIR)
# 0.x releases make no promise across minor versions.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/install/sntrup761avxConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/install/sntrup761avxConfig.cmake
  ${PROJECT_BINARY_DIR}/install/sntrup761avxConfigVersion.cmake
  DESTINATION ${SNTRUP_INSTALL_CMAKEDIR} COMPONENT Development)

# The pkg-config files, with the prefix relative to their directory.
if(IS_ABSOLUTE ${SNTRUP_INSTALL_PKGCONFIGDIR})
  set(SNTRUP_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH _up /root/${SNTRUP_INSTALL_PKGCONFIGDIR} /root)
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(SNTRUP_PC_PREFIX "\${pcfiledir}/${_up}")
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${_dir}})
    set(SNTRUP_PC_${_dir} ${CMAKE_INSTALL_${_dir}})
  else()
    set(SNTRUP_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
foreach(_pc sntrup761avx sntrup761avx-static)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${_pc}.pc.in ${PROJECT_BINARY_DIR}/install/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/install/${_pc}.pc DESTINATION ${SNTRUP_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)
endforeach()
