# The ADVANsCEne DS list is built into the program as a zlib stream. The list is third-party data
# and never part of the sources: the build reads it from CW_ROMLIST_XML, and a build without it
# embeds an empty list (a file of the same name beside the program then supplies one).
set(CW_ROMLIST_XML "${PROJECT_SOURCE_DIR}/../shared/romlist/ADVANsCEne_NDScrc.xml"
    CACHE FILEPATH "The ADVANsCEne_NDScrc.xml built into the program (none when missing)")

# cw_build_step_tool(<variable> <name> SOURCE <file> [DEPENDS <files>...] [HOST_LIBS <flags>...]
#                    [LIBS <targets>...]): a program the build runs, in <variable> its command. A
# cross build compiles it for the build machine, with that machine's own compiler and libraries,
# when CMake configures (again whenever its sources change).
function(cw_build_step_tool variable name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SOURCE" "DEPENDS;HOST_LIBS;LIBS")
  if(CMAKE_CROSSCOMPILING)
    set(tool "${PROJECT_BINARY_DIR}/host/${name}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SOURCE} ${arg_DEPENDS})
    set(stale FALSE)
    foreach(input IN LISTS arg_SOURCE arg_DEPENDS)
      if(NOT EXISTS "${tool}" OR "${input}" IS_NEWER_THAN "${tool}")
        set(stale TRUE)
      endif()
    endforeach()
    if(stale)
      find_program(CW_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
      file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/host")
      execute_process(
        COMMAND "${CW_HOST_CXX}" -std=c++20 -O2 "-I${PROJECT_SOURCE_DIR}/src" -o "${tool}"
                "${arg_SOURCE}" ${arg_HOST_LIBS}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  else()
    set(tool ${name})
    if(NOT TARGET ${name})
      add_executable(${name} ${arg_SOURCE})
      target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
      target_link_libraries(${name} PRIVATE ${arg_LIBS} cw_warnings)
    endif()
  endif()
  set(${variable} "${tool}" PARENT_SCOPE)
endfunction()

cw_build_step_tool(cw_embed_tool cw_embed_zlib SOURCE "${CMAKE_CURRENT_LIST_DIR}/embed_zlib.cpp"
                   DEPENDS "${CMAKE_CURRENT_LIST_DIR}/build_step.h" HOST_LIBS -lz LIBS ZLIB::ZLIB)
cw_build_step_tool(cw_index_tool cw_romlist_index
                   SOURCE "${CMAKE_CURRENT_LIST_DIR}/romlist_index.cpp"
                   DEPENDS "${PROJECT_SOURCE_DIR}/src/core/base/tag_rules.h"
                           "${CMAKE_CURRENT_LIST_DIR}/build_step.h")
# Seen by the functions wherever they are called (the tests call them too).
set(CW_EMBED_TOOL "${cw_embed_tool}" CACHE INTERNAL "The build step that embeds a file")
set(CW_INDEX_TOOL "${cw_index_tool}" CACHE INTERNAL "The build step that indexes the ROM list")

# cw_generated_source(<tool> <verb> <output.cpp> <input or -> <namespace> <function>): runs one of
# the build steps above on a file (or on none) to make a C++ source.
function(cw_generated_source tool verb output input ns function)
  set(deps ${tool})
  if(NOT input STREQUAL "-")
    list(APPEND deps "${input}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${tool} "${input}" "${output}" ${ns} ${function}
    DEPENDS ${deps}
    COMMENT "${verb} ${function}"
    VERBATIM)
endfunction()

# cw_embed_zlib_source(<output.cpp> <input or -> <namespace> <function>): the file as a zlib stream.
function(cw_embed_zlib_source output input ns function)
  cw_generated_source(${CW_EMBED_TOOL} Embedding "${output}" "${input}" ${ns} ${function})
endfunction()

# cw_romlist_index_source(<output.cpp> <input or -> <namespace> <function>): the releases of a ROM
# list as a table (see romlist_index.cpp).
function(cw_romlist_index_source output input ns function)
  cw_generated_source(${CW_INDEX_TOOL} Indexing "${output}" "${input}" ${ns} ${function})
endfunction()

if(EXISTS "${CW_ROMLIST_XML}")
  set(CW_ROMLIST_EMBEDDED ON)
  set(cw_romlist_input "${CW_ROMLIST_XML}")
else()
  set(CW_ROMLIST_EMBEDDED OFF)
  set(cw_romlist_input "-")
  message(STATUS "No ROM list at ${CW_ROMLIST_XML}: the program carries an empty list")
endif()
set(CW_ROMLIST_EMBEDDED ${CW_ROMLIST_EMBEDDED} CACHE INTERNAL "Whether the build embeds a ROM list")
set(CW_ROMLIST_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/rom_list_data.cpp")
cw_embed_zlib_source("${CW_ROMLIST_SOURCE}" "${cw_romlist_input}" cw EmbeddedRomListZ)
set(CW_ROMLIST_INDEX_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/rom_list_index.cpp")
cw_romlist_index_source("${CW_ROMLIST_INDEX_SOURCE}" "${cw_romlist_input}" cw BuiltInReleases)
