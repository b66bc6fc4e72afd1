#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <blake2.h>

namespace cw {

// The functions of libarchive (RAR and 7z archives) and libb2 (the BLAKE2sp checks of RAR5) that
// the archive layer calls. Where the system has them as shared libraries, each is loaded when it
// is first needed (see LateLibrary): a ZIP or a folder of images never loads them.
struct ArchiveCalls {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_rar) read_support_format_rar;
  decltype(&::archive_read_support_format_rar5) read_support_format_rar5;
  decltype(&::archive_read_support_format_7zip) read_support_format_7zip;
  decltype(&::archive_read_set_read_callback) read_set_read_callback;
  decltype(&::archive_read_set_seek_callback) read_set_seek_callback;
  decltype(&::archive_read_set_callback_data) read_set_callback_data;
  decltype(&::archive_read_open1) read_open1;
  decltype(&::archive_read_open_filenames) read_open_filenames;
  decltype(&::archive_read_next_header) read_next_header;
  decltype(&::archive_read_data_block) read_data_block;
  decltype(&::archive_read_header_position) read_header_position;
  decltype(&::archive_format) format;
  decltype(&::archive_errno) errno_of;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_set_error) set_error;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_pathname_w) entry_pathname_w;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_symlink) entry_symlink;
  decltype(&::archive_entry_size_is_set) entry_size_is_set;
  decltype(&::archive_entry_size) entry_size;
  decltype(&::archive_entry_mtime_is_set) entry_mtime_is_set;
  decltype(&::archive_entry_mtime) entry_mtime;
  decltype(&::archive_entry_mtime_nsec) entry_mtime_nsec;
  decltype(&::archive_entry_is_data_encrypted) entry_is_data_encrypted;
};

struct Blake2Calls {
  decltype(&::blake2sp_init) sp_init;
  decltype(&::blake2sp_update) sp_update;
  decltype(&::blake2sp_final) sp_final;
};

// Each throws std::system_error when its library cannot be loaded.
const ArchiveCalls& LibArchive();
const Blake2Calls& LibB2();

}  // namespace cw
