# The Windows resources of the library: the dialog templates of res/,
# compiled with the resource compiler of the toolchain (windres) into the
# object library molva_resources, which MOLVA32.DLL links. A program that
# links the static library instead adds $<TARGET_OBJECTS:molva_resources>
# to its own sources (the linker takes nothing from an archive member
# without symbols).
#
#   molva_resources(<resource script>...)
#
# A script whose name ends in _jp.rc is kept in UTF-8 and carries
# "#pragma code_page(932)": it is converted to code page 932 first, so that
# the compiler reads its texts in the code page it names.

enable_language(RC)
find_program(MOLVA_ICONV iconv REQUIRED)

function(molva_resources)
  set(sources "")
  foreach(script IN LISTS ARGN)
    get_filename_component(name ${script} NAME)
    if(name MATCHES "_jp\\.rc$")
      set(converted ${CMAKE_CURRENT_BINARY_DIR}/res/${name})
      add_custom_command(OUTPUT ${converted}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/res
        COMMAND ${MOLVA_ICONV} -f UTF-8 -t CP932 ${script} -o ${converted}
        DEPENDS ${script}
        COMMENT "Converting ${name} to code page 932"
        VERBATIM)
      list(APPEND sources ${converted})
    else()
      list(APPEND sources ${script})
    endif()
  endforeach()
  add_library(molva_resources OBJECT ${sources})
endfunction()
