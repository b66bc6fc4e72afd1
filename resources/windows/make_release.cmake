# Run by the windows_release target (release.cmake): stages the release's files and zips them.
cmake_minimum_required(VERSION 3.25)
set(stage "${OUT_DIR}/${NAME}")
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${stage}/licences")

get_filename_component(exe_name "${EXE}" NAME)
file(COPY_FILE "${EXE}" "${stage}/${exe_name}")
execute_process(COMMAND "${STRIP}" "${stage}/${exe_name}" COMMAND_ERROR_IS_FATAL ANY)

# One .exe: it may import from Windows' own DLLs only, never from MinGW's or a library's.
execute_process(COMMAND "${OBJDUMP}" -p "${stage}/${exe_name}"
  OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(system_dlls advapi32 bcrypt crypt32 gdi32 kernel32 msvcrt ole32 shell32 user32 ws2_32)
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: (.+)\\.dll$" "\\1" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${exe_name} needs ${dll}.dll, which Windows does not have")
  endif()
endforeach()

file(COPY_FILE "${README}" "${stage}/README.md")
file(COPY_FILE "${COPYRIGHT}" "${stage}/copyright.txt")
# The man page as plain UTF-8 text, without the terminal's bold and underlining.
execute_process(COMMAND "${GROFF}" -man -Tutf8 -P-cbou "${MAN_PAGE}"
  OUTPUT_FILE "${stage}/cartwhittler-cli.txt" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB licences "${LICENCES}/*.txt")
if(NOT licences)
  message(FATAL_ERROR "No licence texts in ${LICENCES} (scripts/windows/build-deps.sh puts them there)")
endif()
file(COPY ${licences} DESTINATION "${stage}/licences")

file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${NAME}"
  WORKING_DIRECTORY "${OUT_DIR}" COMMAND_ERROR_IS_FATAL ANY)
