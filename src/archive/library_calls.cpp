#include "archive/library_calls.h"

#if defined(CW_ARCHIVE_SONAME) || defined(CW_B2_SONAME)
#include "core/platform/late_library.h"
#endif

namespace cw {

const ArchiveCalls& LibArchive() {
  // A failed load throws out of the initialisation: the next call tries again.
  static const ArchiveCalls calls = [] {
#ifdef CW_ARCHIVE_SONAME
    static const LateLibrary lib(CW_ARCHIVE_SONAME);
#define CW_CALL(fn) lib.Function<decltype(&::archive_##fn)>("archive_" #fn)
#else
#define CW_CALL(fn) &::archive_##fn
#endif
    return ArchiveCalls{
        CW_CALL(read_new),
        CW_CALL(read_free),
        CW_CALL(read_support_format_rar),
        CW_CALL(read_support_format_rar5),
        CW_CALL(read_support_format_7zip),
        CW_CALL(read_set_read_callback),
        CW_CALL(read_set_seek_callback),
        CW_CALL(read_set_callback_data),
        CW_CALL(read_open1),
        CW_CALL(read_open_filenames),
        CW_CALL(read_next_header),
        CW_CALL(read_data_block),
        CW_CALL(read_header_position),
        CW_CALL(format),
        CW_CALL(errno),
        CW_CALL(error_string),
        CW_CALL(set_error),
        CW_CALL(entry_pathname),
        CW_CALL(entry_pathname_utf8),
        CW_CALL(entry_pathname_w),
        CW_CALL(entry_filetype),
        CW_CALL(entry_hardlink),
        CW_CALL(entry_symlink),
        CW_CALL(entry_size_is_set),
        CW_CALL(entry_size),
        CW_CALL(entry_mtime_is_set),
        CW_CALL(entry_mtime),
        CW_CALL(entry_mtime_nsec),
        CW_CALL(entry_is_data_encrypted),
    };
#undef CW_CALL
  }();
  return calls;
}

const Blake2Calls& LibB2() {
  static const Blake2Calls calls = [] {
#ifdef CW_B2_SONAME
    static const LateLibrary lib(CW_B2_SONAME);
#define CW_CALL(fn) lib.Function<decltype(&::blake2##fn)>("blake2" #fn)
#else
#define CW_CALL(fn) &::blake2##fn
#endif
    return Blake2Calls{CW_CALL(sp_init), CW_CALL(sp_update), CW_CALL(sp_final)};
#undef CW_CALL
  }();
  return calls;
}

}  // namespace cw
