# Fills in the package checks for the given settings and runs them (cmake -P), as cpack would.
configure_file("${IN}" "${OUT}" @ONLY)
include("${OUT}")
