# The Windows release: `cmake --build build-win --target windows_release` makes
# cartwhittler-VERSION-windows-x64.zip in the build folder, holding the command line (one static
# .exe), the README, the copyright file, the man page as text and the licences of the libraries
# linked into the program.
find_program(CW_GROFF groff REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(CW_MINGW_OBJDUMP NAMES ${CW_MINGW_TRIPLET}-objdump x86_64-w64-mingw32-objdump REQUIRED)
find_program(CW_MINGW_STRIP NAMES ${CW_MINGW_TRIPLET}-strip x86_64-w64-mingw32-strip REQUIRED)

set(cw_release_name "cartwhittler-${PROJECT_VERSION}-windows-x64")
set(cw_release_zip "${PROJECT_BINARY_DIR}/${cw_release_name}.zip")
add_custom_command(OUTPUT "${cw_release_zip}"
  COMMAND ${CMAKE_COMMAND}
    -DNAME=${cw_release_name}
    -DOUT_DIR=${PROJECT_BINARY_DIR}/release
    -DZIP=${cw_release_zip}
    -DEXE=$<TARGET_FILE:cartwhittler-cli>
    -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DCOPYRIGHT=${CMAKE_CURRENT_BINARY_DIR}/copyright
    -DMAN_PAGE=${CMAKE_CURRENT_BINARY_DIR}/man/cartwhittler-cli.1
    -DLICENCES=${CW_WIN_DEPS}/share/licences
    -DGROFF=${CW_GROFF} -DOBJDUMP=${CW_MINGW_OBJDUMP} -DSTRIP=${CW_MINGW_STRIP}
    -P ${CMAKE_CURRENT_LIST_DIR}/make_release.cmake
  DEPENDS cartwhittler-cli ${CMAKE_CURRENT_LIST_DIR}/make_release.cmake
    ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_BINARY_DIR}/copyright
    ${CMAKE_CURRENT_BINARY_DIR}/man/cartwhittler-cli.1
  COMMENT "Making ${cw_release_name}.zip"
  VERBATIM)
add_custom_target(windows_release DEPENDS "${cw_release_zip}")
