# Settings of the Windows build (cross-built with MinGW-w64, scripts/windows/toolchain.cmake),
# and cw_program_resources(), which gives a Windows program its manifest and version resource
# (nothing elsewhere).
if(NOT WIN32)
  function(cw_program_resources target description)
  endfunction()
  return()
endif()

enable_language(RC)
# Wide Win32 calls; 64-bit file offsets; Windows 10 and later. The dependencies are static
# libraries, and their headers would otherwise ask for DLLs.
add_compile_definitions(UNICODE _UNICODE _FILE_OFFSET_BITS=64 _WIN32_WINNT=0x0A00 WINVER=0x0A00
  LIBARCHIVE_STATIC XML_STATIC UTF8PROC_STATIC)
set(OPENSSL_USE_STATIC_LIBS ON)

set(CW_MANIFEST_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(CW_MANIFEST_FILE "${PROJECT_BINARY_DIR}/windows/cartwhittler.manifest")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cartwhittler.manifest" "${CW_MANIFEST_FILE}" @ONLY)
set(CW_PROGRAM_RC_IN "${CMAKE_CURRENT_LIST_DIR}/program.rc.in")

# The manifest makes the process's code page UTF-8, so that narrow file names, the command line
# and the C runtime carry UTF-8 as on Linux; it also declares long paths and Windows 10/11.
function(cw_program_resources target description)
  set(CW_RC_NAME "${target}")
  set(CW_RC_DESCRIPTION "${description}")
  set(CW_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(rc "${PROJECT_BINARY_DIR}/windows/${target}.rc")
  configure_file("${CW_PROGRAM_RC_IN}" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${CW_MANIFEST_FILE}")
endfunction()
