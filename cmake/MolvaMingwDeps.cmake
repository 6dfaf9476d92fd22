# The codec libraries of the Windows build: static libjpeg-turbo and libtiff
# for i686 mingw-w64, cross-compiled when the tree is configured from
# Debian's own source packages (apt-get source, with Debian's patches), so
# that src/ finds them as it does natively: find_package(JPEG) and
# find_package(TIFF), linking JPEG::JPEG and TIFF::TIFF.
#
# The source versions are those of the native development packages when
# they are installed (libjpeg62-turbo-dev, libtiff-dev), so both builds run
# the same library code; else apt's candidates. libjpeg-turbo keeps the
# libjpeg 6b interface Debian builds, without its SIMD code (the plain C
# paths give the same results); libtiff is built without any optional codec
# or external library (no zlib, deflate, JPEG, JBIG, LZMA, ZSTD, WebP, LERC).
#
# Where: MOLVA_MINGW_DEPS_DIR (the environment variable, else the cache
# variable, else <build>/mingw-deps) holds the sources, the builds and the
# prefix. A prefix that was built from the same source versions by this same
# file is used again, so the steps of one run of the test command, which
# points them all at one folder and removes it at its start, build the
# libraries once. Needs apt's deb-src entries (scripts/enable-deb-src),
# dpkg-dev and the network on the first configure.

set(MOLVA_MINGW_DEPS_DIR "" CACHE PATH "Folder for the cross-built codec libraries of the Windows build")
if(DEFINED ENV{MOLVA_MINGW_DEPS_DIR} AND NOT "$ENV{MOLVA_MINGW_DEPS_DIR}" STREQUAL "")
  set(_deps_dir "$ENV{MOLVA_MINGW_DEPS_DIR}")
elseif(MOLVA_MINGW_DEPS_DIR)
  set(_deps_dir "${MOLVA_MINGW_DEPS_DIR}")
else()
  set(_deps_dir "${CMAKE_BINARY_DIR}/mingw-deps")
endif()
set(MOLVA_MINGW_DEPS_PREFIX "${_deps_dir}/prefix")

# The source version behind an installed binary package, "" when it is not
# installed.
function(_molva_source_version out package)
  execute_process(COMMAND dpkg-query -W "-f=\${db:Status-Status} \${source:Version}" ${package}
                  OUTPUT_VARIABLE answer RESULT_VARIABLE status ERROR_QUIET)
  set(version "")
  if(status EQUAL 0 AND answer MATCHES "^installed (.+)$")
    set(version "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# Runs a command of the cross-build with its output in the build log; stops
# the configure with the end of the log when it fails.
function(_molva_deps_run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${_deps_dir}/work"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  file(APPEND "${_deps_dir}/build.log" "=== ${what}: ${ARGN}\n${output}\n")
  if(NOT status EQUAL 0)
    string(LENGTH "${output}" length)
    if(length GREATER 4000)
      math(EXPR start "${length} - 4000")
      string(SUBSTRING "${output}" ${start} -1 output)
    endif()
    message(FATAL_ERROR "Cross-building the codec libraries: ${what} failed (${status}); "
                        "the whole log is ${_deps_dir}/build.log\n${output}")
  endif()
endfunction()

function(_molva_build_mingw_deps jpeg_source tiff_source)
  string(TIMESTAMP started "%s")
  file(REMOVE_RECURSE "${_deps_dir}/work" "${MOLVA_MINGW_DEPS_PREFIX}" "${_deps_dir}/build.log")
  file(MAKE_DIRECTORY "${_deps_dir}/work" "${MOLVA_MINGW_DEPS_PREFIX}/lib" "${MOLVA_MINGW_DEPS_PREFIX}/include")
  message(STATUS "Cross-building ${jpeg_source} and ${tiff_source} for the Windows build into ${_deps_dir}")

  execute_process(COMMAND apt-get source --download-only -q ${jpeg_source} ${tiff_source}
                  WORKING_DIRECTORY "${_deps_dir}/work" OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE status)
  file(APPEND "${_deps_dir}/build.log" "=== apt-get source ${jpeg_source} ${tiff_source}\n${output}\n")
  if(NOT status EQUAL 0)
    # apt's index may have moved on from the installed versions (a newer
    # security update): the current source packages then.
    message(WARNING "apt-get source ${jpeg_source} ${tiff_source} failed; taking apt's current source packages")
    file(REMOVE_RECURSE "${_deps_dir}/work")
    file(MAKE_DIRECTORY "${_deps_dir}/work")
    _molva_deps_run("apt-get source" apt-get source --download-only -q libjpeg-turbo tiff)
  endif()
  file(GLOB jpeg_dsc "${_deps_dir}/work/libjpeg-turbo_*.dsc")
  file(GLOB tiff_dsc "${_deps_dir}/work/tiff_*.dsc")
  _molva_deps_run("unpacking libjpeg-turbo" dpkg-source -x --no-copy ${jpeg_dsc} jpeg)
  _molva_deps_run("unpacking tiff" dpkg-source -x --no-copy ${tiff_dsc} tiff)

  if(DEFINED ENV{MOLVA_JOBS} AND NOT "$ENV{MOLVA_JOBS}" STREQUAL "")
    set(jobs $ENV{MOLVA_JOBS})
  else()
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
    if(jobs GREATER 6)
      set(jobs 6)
    endif()
  endif()
  set(common -G Ninja -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${MOLVA_MINGW_DEPS_PREFIX})

  _molva_deps_run("configuring libjpeg-turbo" ${CMAKE_COMMAND} -S jpeg -B jpeg-build ${common}
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF)
  _molva_deps_run("building libjpeg-turbo" ${CMAKE_COMMAND} --build jpeg-build -j ${jobs} --target jpeg-static)
  # The library and its four headers (the full install would build the
  # programs too).
  file(COPY_FILE "${_deps_dir}/work/jpeg-build/libjpeg.a" "${MOLVA_MINGW_DEPS_PREFIX}/lib/libjpeg.a")
  foreach(header jpeglib.h jmorecfg.h jerror.h)
    file(COPY_FILE "${_deps_dir}/work/jpeg/${header}" "${MOLVA_MINGW_DEPS_PREFIX}/include/${header}")
  endforeach()
  file(COPY_FILE "${_deps_dir}/work/jpeg-build/jconfig.h" "${MOLVA_MINGW_DEPS_PREFIX}/include/jconfig.h")

  set(no_codecs -Dzlib=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Djbig=OFF
                -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dcxx=OFF -Dtiff-opengl=OFF)
  foreach(package ZLIB Deflate JPEG JBIG LibLZMA ZSTD WebP LERC OpenGL GLUT)
    list(APPEND no_codecs -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
  endforeach()
  _molva_deps_run("configuring libtiff" ${CMAKE_COMMAND} -S tiff -B tiff-build ${common}
    -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF
    -Dsphinx=OFF ${no_codecs})
  _molva_deps_run("building libtiff" ${CMAKE_COMMAND} --build tiff-build -j ${jobs})
  _molva_deps_run("installing libtiff" ${CMAKE_COMMAND} --install tiff-build)

  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "Cross-built the codec libraries in ${seconds} s")
endfunction()

_molva_source_version(_jpeg_version libjpeg62-turbo-dev)
_molva_source_version(_tiff_version libtiff-dev)
set(_jpeg_source libjpeg-turbo)
set(_tiff_source tiff)
if(_jpeg_version)
  string(APPEND _jpeg_source "=${_jpeg_version}")
endif()
if(_tiff_version)
  string(APPEND _tiff_source "=${_tiff_version}")
endif()
file(SHA256 "${CMAKE_CURRENT_LIST_FILE}" _deps_recipe)
set(_deps_key "${_jpeg_source} ${_tiff_source} ${_deps_recipe}")

# One configure at a time builds; another one waits and then uses the result.
file(MAKE_DIRECTORY "${_deps_dir}")
file(LOCK "${_deps_dir}/lock" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE _deps_locked)
if(NOT _deps_locked EQUAL 0)
  message(FATAL_ERROR "Cross-building the codec libraries: cannot lock ${_deps_dir}/lock: ${_deps_locked}")
endif()
set(_deps_stamp "${MOLVA_MINGW_DEPS_PREFIX}/molva-deps.stamp")
set(_deps_built "")
if(EXISTS "${_deps_stamp}")
  file(READ "${_deps_stamp}" _deps_built)
endif()
if(NOT _deps_built STREQUAL _deps_key)
  _molva_build_mingw_deps(${_jpeg_source} ${_tiff_source})
  file(WRITE "${_deps_stamp}" "${_deps_key}")
  file(REMOVE_RECURSE "${_deps_dir}/work")
endif()
file(LOCK "${_deps_dir}/lock" RELEASE)

list(APPEND CMAKE_FIND_ROOT_PATH "${MOLVA_MINGW_DEPS_PREFIX}")
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
foreach(_library IN ITEMS ${JPEG_LIBRARIES} ${TIFF_LIBRARIES})
  if(NOT _library MATCHES "^${MOLVA_MINGW_DEPS_PREFIX}/.*\\.a$")
    message(FATAL_ERROR "The Windows build found ${_library}, not a static library of ${MOLVA_MINGW_DEPS_PREFIX}")
  endif()
endforeach()
