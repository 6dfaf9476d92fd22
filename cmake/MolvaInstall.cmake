# Install rules and packaging.
#
# On Linux `cmake --install` lays out
#   lib/libmolva.so.<version> with its soname link and development link
#   include/molva.h
#   bin/molva
#   lib/pkgconfig/molva.pc
#   lib/cmake/molva/          package config with the imported target molva::molva
#   share/man/man1/molva.1
#   share/doc/molva/          README.md, usage.md and the example consumer
# with the library folder of GNUInstallDirs (lib/<multiarch> under the
# prefix /usr on Debian). The Debian packages libmolva0, libmolva-dev and
# molva are made from that layout by debhelper (packaging/debian,
# scripts/make-debs).
#
# The 32-bit Windows build installs MOLVA32.DLL (stripped) with its debug
# information in MOLVA32.DLL.debug, its import library, molva.h, README.md,
# usage.md and README-WINDOWS.md flat into the prefix, a folder a Windows
# developer takes as it is (`cpack` makes a ZIP of it). The example program
# is left out there: it uses the MemBlock functions, which Windows callers
# replace by GlobalAlloc and its family.
#
# Included from the top-level CMakeLists.txt after every target is defined.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MOLVA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/molva)

if(TARGET molva)
  install(TARGETS molva EXPORT molva-targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/molva.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  # CMake package: find_package(molva) gives the imported target molva::molva.
  install(EXPORT molva-targets NAMESPACE molva:: FILE molva-targets.cmake
          DESTINATION ${MOLVA_CMAKE_PACKAGE_DIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/molva-config.cmake.in
                                ${PROJECT_BINARY_DIR}/molva-config.cmake
                                INSTALL_DESTINATION ${MOLVA_CMAKE_PACKAGE_DIR})
  # The soname carries only the major version, so every release of one
  # major version is a drop-in replacement for the ones before it.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/molva-config-version.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/molva-config.cmake ${PROJECT_BINARY_DIR}/molva-config-version.cmake
          DESTINATION ${MOLVA_CMAKE_PACKAGE_DIR})

  # pkg-config file. Its prefix is the one the installation really goes to
  # (`cmake --install --prefix`, CPack's /usr), so it is written when
  # installing, not when configuring.
  foreach(kind LIB INCLUDE)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}DIR}")
      set(MOLVA_PC_${kind}DIR "${CMAKE_INSTALL_${kind}DIR}")
    else()
      set(MOLVA_PC_${kind}DIR "\${prefix}/${CMAKE_INSTALL_${kind}DIR}")
    endif()
  endforeach()
  set(MOLVA_PC_PREFIX "@MOLVA_PC_PREFIX@")  # filled in when installing
  configure_file(${PROJECT_SOURCE_DIR}/cmake/molva.pc.in ${PROJECT_BINARY_DIR}/molva.pc.in @ONLY)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/molva-pc-install.cmake @ONLY CONTENT [=[
# Writes molva.pc for the prefix of this installation.
get_filename_component(MOLVA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(molva_pc_dir "@CMAKE_INSTALL_LIBDIR@/pkgconfig")
if(NOT IS_ABSOLUTE "${molva_pc_dir}")
  set(molva_pc_dir "${MOLVA_PC_PREFIX}/${molva_pc_dir}")
endif()
set(molva_pc "$ENV{DESTDIR}${molva_pc_dir}/molva.pc")
message(STATUS "Installing: ${molva_pc}")
configure_file("@PROJECT_BINARY_DIR@/molva.pc.in" "${molva_pc}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${molva_pc}")
]=])
  install(SCRIPT ${PROJECT_BINARY_DIR}/molva-pc-install.cmake)
endif()

if(TARGET molva_cli)
  install(TARGETS molva_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${PROJECT_SOURCE_DIR}/doc/molva.1.in ${PROJECT_BINARY_DIR}/molva.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/molva.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(MOLVA_DOCUMENTS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/usage.md)
if(NOT WIN32)
  install(FILES ${MOLVA_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/example/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/example)
endif()

if(TARGET molva32)
  install(TARGETS molva32 RUNTIME DESTINATION . ARCHIVE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/include/molva.h ${MOLVA_DOCUMENTS} DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/windows.md DESTINATION . RENAME README-WINDOWS.md)
  # The installed DLL is stripped (its DWARF debug information is nine
  # times its code); the debug information goes beside it into
  # MOLVA32.DLL.debug, which the DLL names in its .gnu_debuglink section so
  # that a debugger finds it. The build tree keeps the unstripped DLL.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/molva32-strip.cmake @ONLY CONTENT [=[
# Splits the installed MOLVA32.DLL into the stripped DLL and its debug file.
set(dll "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/MOLVA32.DLL")
message(STATUS "Stripping: ${dll} (debug information in MOLVA32.DLL.debug)")
execute_process(COMMAND "@CMAKE_OBJCOPY@" --only-keep-debug "${dll}" "${dll}.debug" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "@CMAKE_OBJCOPY@" --strip-all "--add-gnu-debuglink=${dll}.debug" "${dll}"
                COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dll}.debug")
]=])
  install(SCRIPT ${PROJECT_BINARY_DIR}/molva32-strip.cmake)
endif()

# The consumer and documentation tests install this tree and read the
# source documents; they need to know where the build and its tools are.
if(TARGET molva_tests)
  set(molva_sanitized 0)
  if(MOLVA_SANITIZE)
    set(molva_sanitized 1)
  endif()
  target_compile_definitions(molva_tests PRIVATE
    MOLVA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MOLVA_CMAKE_COMMAND="${CMAKE_COMMAND}"
    MOLVA_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
    MOLVA_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}"
    MOLVA_C_COMPILER="${CMAKE_C_COMPILER}"
    MOLVA_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
    MOLVA_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    MOLVA_INSTALL_INCLUDEDIR="${CMAKE_INSTALL_INCLUDEDIR}"
    MOLVA_INSTALL_MANDIR="${CMAKE_INSTALL_MANDIR}"
    MOLVA_INSTALL_DOCDIR="${CMAKE_INSTALL_DOCDIR}"
    MOLVA_SANITIZED_BUILD=${molva_sanitized})
endif()

# The Windows package: `cpack` in the Windows build makes a ZIP of the
# installed folder. The Debian packages are made with debhelper from
# packaging/debian (scripts/make-debs).
if(WIN32)
  set(CPACK_PACKAGE_NAME molva32)
  set(CPACK_PACKAGE_VENDOR "molva")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "molva32-${PROJECT_VERSION}")
  include(CPack)
endif()
