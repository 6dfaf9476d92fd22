# Reads the table of exports (src/exports/export_table.h), the one source of
# the exported names, ordinals and argument counts.

function(molva_read_export_table out_names out_ordinals out_counts)
  # Read the whole file: its rows end in "\", which would escape the list
  # separator if the lines were read one by one.
  file(READ ${PROJECT_SOURCE_DIR}/src/exports/export_table.h text)
  string(REGEX MATCHALL "X\\([A-Za-z0-9_]+, [0-9]+, [0-9]+\\)" rows "${text}")
  set(names "")
  set(ordinals "")
  set(counts "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "X\\(([A-Za-z0-9_]+), ([0-9]+), ([0-9]+)\\)" _ "${row}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND ordinals ${CMAKE_MATCH_2})
    list(APPEND counts ${CMAKE_MATCH_3})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_ordinals} ${ordinals} PARENT_SCOPE)
  set(${out_counts} ${counts} PARENT_SCOPE)
endfunction()

# The names that callers without Win32 global memory use for blocks.
set(MOLVA_MEMBLOCK_FUNCTIONS MemBlockAlloc MemBlockLock MemBlockUnlock MemBlockSize
    MemBlockReAlloc MemBlockFree)
