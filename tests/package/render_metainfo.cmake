# Writes the AppStream metadata for the given settings (cmake -P), as the build would:
# -D TEMPLATE=... -D OUT=... -D CW_APPSTREAM_ID=... -D PROJECT_VERSION=... -D CW_RELEASE_DATE=...
# -D CW_PROJECT_LICENSE=... -D CW_HOME_PAGE_ADDRESS=... [-D CW_SCREENSHOTS_ADDRESS=...]
get_filename_component(template_dir "${TEMPLATE}" DIRECTORY)
include("${template_dir}/metainfo.cmake")
cw_write_metainfo("${TEMPLATE}" "${OUT}")
