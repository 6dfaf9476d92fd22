# Writes the module-definition file of the Windows DLL (run with cmake -P at
# build time, after the static library is built):
#
#   -DNM=<nm> -DARCHIVE=<static library> -DOUTPUT=<.def> -DLIBRARY=<DLL name>
#   -DPROJECT_SOURCE_DIR=<source tree>
#
# The exports are the rows of src/exports/export_table.h that the library
# defines, each at its ordinal under its undecorated name. A row is defined
# when the archive holds the __stdcall symbol "_Name@N" with N four times the
# row's argument count; the same name with another decoration (or none) is a
# declaration that disagrees with the table, and stops the build.

cmake_minimum_required(VERSION 3.25)
include(${PROJECT_SOURCE_DIR}/cmake/MolvaExports.cmake)
molva_read_export_table(names ordinals counts)

execute_process(COMMAND ${NM} -g --defined-only ${ARCHIVE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}: ${errors}")
endif()
string(APPEND symbols "\n")

set(def "; Generated at build time from src/exports/export_table.h and the symbols\n")
string(APPEND def "; that the library defines. Do not edit.\n")
string(APPEND def "LIBRARY \"${LIBRARY}\"\nEXPORTS\n")
set(built 0)
foreach(name ordinal count IN ZIP_LISTS names ordinals counts)
  math(EXPR bytes "${count} * 4")
  if(symbols MATCHES " T _${name}@${bytes}\r?\n")
    # The linker strips the decoration (--kill-at), leaving "Name".
    string(APPEND def "    ${name}@${bytes} @${ordinal}\n")
    math(EXPR built "${built} + 1")
  elseif(symbols MATCHES " T (_${name}(@[0-9]+)?)\r?\n")
    message(FATAL_ERROR "${name} is defined as ${CMAKE_MATCH_1}, but the export table gives it "
                        "${count} arguments (_${name}@${bytes}): check its declaration and MOLVA_CALL")
  endif()
endforeach()

file(WRITE ${OUTPUT} "${def}")
message(STATUS "${LIBRARY}: ${built} of the table's exports are built")
