# The ADVANsCEne DS list is built into the program as a zlib stream. The list is third-party data
# and never part of the sources: the build reads it from CW_ROMLIST_XML, and a build without it
# embeds an empty list (a file of the same name beside the program then supplies one).
set(CW_ROMLIST_XML "${PROJECT_SOURCE_DIR}/../shared/romlist/ADVANsCEne_NDScrc.xml"
    CACHE FILEPATH "The ADVANsCEne_NDScrc.xml built into the program (none when missing)")

if(NOT TARGET cw_embed_zlib)
  add_executable(cw_embed_zlib ${CMAKE_CURRENT_LIST_DIR}/embed_zlib.cpp)
  target_link_libraries(cw_embed_zlib PRIVATE ZLIB::ZLIB cw_warnings)
endif()

# cw_embed_zlib_source(<output.cpp> <input or -> <namespace> <function>)
function(cw_embed_zlib_source output input ns function)
  set(deps cw_embed_zlib)
  if(NOT input STREQUAL "-")
    list(APPEND deps "${input}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND cw_embed_zlib "${input}" "${output}" ${ns} ${function}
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
