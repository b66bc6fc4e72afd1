# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does both steps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cartwhittler)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Cartwhittler Developers")
set(CPACK_PACKAGE_CONTACT "${CW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trim DS, GBA and 3DS ROM images by cutting off their padding")
# One line each as dpkg shows them (under 80 columns), after the summary that cpack puts first;
# an empty line starts a paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Cartwhittler makes game-cartridge ROM images smaller by cutting off the
filler that pads them to the cartridge size: Nintendo DS (DSi-enhanced
included), Game Boy Advance and Nintendo 3DS images, in folders and inside
ZIP, RAR and 7z archives. Images are cut in place, optionally keeping a
backup, or written as trimmed copies into an output folder; every decision
is one line in the activity log. Verify names each image's dump by its
CRC-32 against the built-in DS list and DAT files, and Restore puts the cut
padding back.

This package holds the desktop program cartwhittler and the command-line
program cartwhittler-cli, which lists, trims, verifies and restores images
from scripts.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CW_HOME_PAGE_ADDRESS)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CW_HOME_PAGE_ADDRESS}")
endif()
# The libraries the programs link come from dpkg-shlibdeps. Qt loads the SVG support for the
# icons as a plugin at run time, and the programs load some libraries when first needed
# (resources/late_libraries.cmake): dpkg-shlibdeps sees neither, so their packages are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(cw_depends "libqt6svg6")
get_property(cw_late_files GLOBAL PROPERTY CW_LATE_LIBRARY_FILES)
find_program(CW_DPKG_QUERY dpkg-query)
foreach(file IN LISTS cw_late_files)
  if(NOT CW_DPKG_QUERY)
    message(WARNING "No dpkg-query: a Debian package made here would not depend on ${file}")
    continue()
  endif()
  execute_process(COMMAND "${CW_DPKG_QUERY}" -S "${file}" OUTPUT_VARIABLE owner ERROR_QUIET
    RESULT_VARIABLE failed)
  if(failed OR NOT owner MATCHES "^([^:, ]+)")
    message(FATAL_ERROR "No Debian package owns ${file}, which the programs load when needed")
  endif()
  string(APPEND cw_depends ", ${CMAKE_MATCH_1}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${cw_depends}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# Checked when the package is made, so that no build folder can produce a package that lacks
# the window or that calls home.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/package_checks.cmake")
configure_file(package_checks.cmake.in "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)

include(CPack)
