# Compiler options shared by every target of the project.

# Warnings are errors for the project's developers and in the test command
# (scripts/test.d), not by default: a newer compiler's new warnings must not
# stop someone who only builds the library.
option(MOLVA_WERROR "Treat compiler warnings as errors (for development and CI)" OFF)

add_library(molva_options INTERFACE)
target_compile_options(molva_options INTERFACE
  $<$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>>:-Wall -Wextra $<$<BOOL:${MOLVA_WERROR}>:-Werror>>
  # GCC 12 reports std::string concatenation at -O3 as overlapping copies
  # (-Wrestrict, a known false positive of its string inlining).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>>:-Wno-restrict>)
target_include_directories(molva_options INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)

if(MOLVA_SANITIZE)
  target_compile_options(molva_options INTERFACE -fsanitize=${MOLVA_SANITIZE} -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=all)
  target_link_options(molva_options INTERFACE -fsanitize=${MOLVA_SANITIZE})
endif()
