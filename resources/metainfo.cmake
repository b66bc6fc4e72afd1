# Writes the AppStream metadata from its template. The home page and the screenshots are named
# only when the build names a home page (AppStream needs full web addresses); the screenshots
# are the README's, under CW_SCREENSHOTS_ADDRESS or else the docs/ folder of the home page.
# Also run by the package test with `cmake -P` (tests/package/render_metainfo.cmake).
function(cw_write_metainfo template out)
  set(CW_APPSTREAM_WEB "")
  if(CW_HOME_PAGE_ADDRESS)
    set(shots "${CW_SCREENSHOTS_ADDRESS}")
    if(NOT shots)
      string(REGEX REPLACE "/+$" "" shots "${CW_HOME_PAGE_ADDRESS}")
      string(APPEND shots "/docs")
    endif()
    string(REGEX REPLACE "/+$" "" shots "${shots}")
    string(CONCAT CW_APPSTREAM_WEB
      "  <url type=\"homepage\">${CW_HOME_PAGE_ADDRESS}</url>\n"
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The main window after a Verify against a DAT file and an Analyse</caption>\n"
      "      <image>${shots}/screenshot.png</image>\n"
      "    </screenshot>\n"
      "    <screenshot>\n"
      "      <caption>The same window on a desktop with a dark theme</caption>\n"
      "      <image>${shots}/screenshot-dark.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file("${template}" "${out}" @ONLY)
endfunction()
