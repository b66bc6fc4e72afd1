# The ADVANsCEne DS list is built into the program as a zlib stream. The list is third-party data
# and never part of the sources: the build reads it from CW_ROMLIST_XML, and a build without it
# embeds an empty list (a file of the same name beside the program then supplies one).
set(CW_ROMLIST_XML "${PROJECT_SOURCE_DIR}/../shared/romlist/ADVANsCEne_NDScrc.xml"
    CACHE FILEPATH "The ADVANsCEne_NDScrc.xml built into the program (none when missing)")

if(CMAKE_CROSSCOMPILING)
  # The step runs on the build machine, so it is built there, with the machine's own compiler
  # and zlib, when CMake configures (again whenever its source changes).
  set(cw_embed_source "${CMAKE_CURRENT_LIST_DIR}/embed_zlib.cpp")
  set(cw_embed_tool "${PROJECT_BINARY_DIR}/host/cw_embed_zlib")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cw_embed_source}")
  if(NOT EXISTS "${cw_embed_tool}" OR "${cw_embed_source}" IS_NEWER_THAN "${cw_embed_tool}")
    find_program(CW_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/host")
    execute_process(
      COMMAND "${CW_HOST_CXX}" -std=c++20 -O2 -o "${cw_embed_tool}" "${cw_embed_source}" -lz
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
else()
  set(cw_embed_tool cw_embed_zlib)
  if(NOT TARGET cw_embed_zlib)
    add_executable(cw_embed_zlib ${CMAKE_CURRENT_LIST_DIR}/embed_zlib.cpp)
    target_link_libraries(cw_embed_zlib PRIVATE ZLIB::ZLIB cw_warnings)
  endif()
endif()
# Seen by the function wherever it is called (the tests call it too).
set(CW_EMBED_TOOL "${cw_embed_tool}" CACHE INTERNAL "The build step that embeds a file")

# cw_embed_zlib_source(<output.cpp> <input or -> <namespace> <function>)
function(cw_embed_zlib_source output input ns function)
  set(deps ${CW_EMBED_TOOL})
  if(NOT input STREQUAL "-")
    list(APPEND deps "${input}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CW_EMBED_TOOL} "${input}" "${output}" ${ns} ${function}
    DEPENDS ${deps}
    COMMENT "Embedding ${function}"
    VERBATIM)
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
