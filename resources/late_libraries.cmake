# Libraries the program loads when it first needs them instead of when it starts (see
# src/core/platform/late_library.h): libcrypto, libarchive and libb2 are loaded with their own
# dependencies (ICU, libxml2, libgomp...), which costs every start of a command a few
# milliseconds, while most runs never hash a dump or open a RAR or 7z archive.
#
# cw_late_library(<target> <imported target> <library file> <define>): where <library file> is a
# shared library, <target> gets its headers, the dynamic loader and <define> set to its soname,
# and does not link it; otherwise (a static library, a system without sonames) it links it.
function(cw_late_library target imported file define)
  set(soname "")
  if(UNIX AND NOT APPLE AND CMAKE_OBJDUMP AND EXISTS "${file}")
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}"
      OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND dump MATCHES "SONAME +([^ \n]+)")
      set(soname "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(soname STREQUAL "")
    target_link_libraries(${target} PRIVATE ${imported})
    return()
  endif()
  # The package names the library among what it depends on (resources/packaging.cmake).
  get_filename_component(real "${file}" REALPATH)
  set_property(GLOBAL APPEND PROPERTY CW_LATE_LIBRARY_FILES "${real}")
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE ${define}="${soname}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
