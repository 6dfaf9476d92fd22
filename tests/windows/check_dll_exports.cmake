# Checks what MOLVA32.DLL really exports and imports (run with cmake -P):
#
#   -DDLL=<MOLVA32.DLL> -DIMPLIB=<its import library> -DOBJDUMP=<objdump> -DNM=<nm>
#   -DARCHIVE=<static library> -DPROJECT_SOURCE_DIR=<source tree>
#
# Every row of the export table must be defined in the static library (the
# __stdcall symbol "_Name@N"), and the export directory that objdump -p
# shows must name exactly those rows, each under its undecorated name at
# its ordinal, and nothing else, not even a nameless ordinal. The import
# library must offer each of them under its decorated name, which is what a
# caller's __stdcall reference looks for. The DLL may import only system
# DLLs: the C++ runtime, winpthread and the codec libraries are linked in.
cmake_minimum_required(VERSION 3.25)
include(${PROJECT_SOURCE_DIR}/cmake/MolvaExports.cmake)
molva_read_export_table(names ordinals counts)

execute_process(COMMAND ${NM} -g --defined-only ${ARCHIVE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}")
endif()
execute_process(COMMAND ${NM} ${IMPLIB} OUTPUT_VARIABLE imported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${IMPLIB}")
endif()
set(expected "")
set(failures "")
foreach(name ordinal count IN ZIP_LISTS names ordinals counts)
  math(EXPR bytes "${count} * 4")
  if(symbols MATCHES " T _${name}@${bytes}[\r\n]")
    list(APPEND expected "${ordinal} ${name}")
    if(NOT imported MATCHES " T _${name}@${bytes}[\r\n]")
      list(APPEND failures "the import library lacks _${name}@${bytes}")
    endif()
  else()
    list(APPEND failures "not built: ${ordinal} ${name} (_${name}@${bytes})")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${DLL}")
endif()

set(actual "")
if(dump MATCHES "Ordinal Base[ \t]+([0-9]+)")
  set(base ${CMAKE_MATCH_1})
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" _ "${dump}")
  string(REGEX MATCHALL "\\[[ 0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "\\[ *([0-9]+)\\] ([^\n]+)" _ "${entry}")
    math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
    list(APPEND actual "${ordinal} ${CMAKE_MATCH_2}")
  endforeach()
  string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] [0-9a-f]+ Export RVA" addresses "${dump}")
  list(LENGTH addresses address_count)
  list(LENGTH actual name_count)
  if(NOT address_count EQUAL name_count)
    list(APPEND failures "${address_count} exported addresses but ${name_count} names")
  endif()
elseif(expected)
  list(APPEND failures "no export directory")
endif()

foreach(export IN LISTS expected)
  if(NOT export IN_LIST actual)
    list(APPEND failures "missing or at another ordinal: ${export}")
  endif()
endforeach()
foreach(export IN LISTS actual)
  if(NOT export IN_LIST expected)
    list(APPEND failures "exported but not a built row of the table: ${export}")
  endif()
endforeach()

# The system DLLs it may import: the Windows API and the system's C runtime.
# Anything else (a codec library, the C++ runtime, winpthread, zlib) would
# have to ship beside it.
set(system_dlls kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(imports "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" import "${line}")
  list(APPEND imports "${import}")
  string(TOLOWER "${import}" lower)
  if(NOT lower IN_LIST system_dlls)
    list(APPEND failures "imports ${import}, which is not a system DLL")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "MOLVA32.DLL:\n  ${text}")
endif()
list(LENGTH expected built)
list(JOIN imports ", " import_text)
message(STATUS "MOLVA32.DLL exports all ${built} rows of the table at their ordinals; ${import_text}")
