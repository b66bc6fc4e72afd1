#include "archive/libarchive_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "archive/library_calls.h"
#include "core/base/text_decode.h"
#include "core/base/text_util.h"

namespace cw {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// Bytes that are no UTF-8 are taken as Windows-1252 characters.
std::string BytesAsText(std::string bytes) {
  return SanitizeUtf8(bytes) == bytes ? bytes : AnsiToUtf8(bytes);
}

#ifdef _WIN32
// The entry's name from its UTF-16 form. MinGW's C library has no UTF-8 locale, so the narrow
// names libarchive makes through it lose every character outside ASCII. A name that libarchive
// keeps as bytes (RAR names in UTF-8 or in the archiver's code page) it widens byte by byte:
// those bytes are taken as the POSIX side takes them.
bool WideEntryPath(archive_entry* entry, std::string& path) {
  const wchar_t* w = LibArchive().entry_pathname_w(entry);
  if (w == nullptr) return false;
  std::string units;
  std::string bytes;
  bool byteWise = true;
  for (; *w != L'\0'; ++w) {
    const auto u = static_cast<std::uint16_t>(*w);
    units.push_back(static_cast<char>(u & 0xFF));
    units.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
    if (u > 0xFF) byteWise = false;
  }
  path = byteWise ? BytesAsText(std::move(bytes)) : Utf16ToUtf8(units, false);
  return true;
}
#endif

}  // namespace

// The archive file as libarchive reads it when each read must first ask whether to go on.
struct LibArchiveReader::Source {
  File file;
  std::int64_t position = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kReadBlock);
  std::function<bool()> keepGoing;
  bool stopped = false;

  static la_ssize_t Read(archive* a, void* data, const void** out) {
    auto* self = static_cast<Source*>(data);
    if (!self->keepGoing()) {
      self->stopped = true;
      LibArchive().set_error(a, ECANCELED, "Stopped");
      return ARCHIVE_FATAL;
    }
    try {
      const std::size_t n =
          self->file.ReadAt(self->position, self->buffer.data(), self->buffer.size());
      self->position += static_cast<std::int64_t>(n);
      *out = self->buffer.data();
      return static_cast<la_ssize_t>(n);
    } catch (const std::system_error& e) {
      LibArchive().set_error(a, e.code().value(), "Read error");
      return ARCHIVE_FATAL;
    }
  }

  static la_int64_t Seek(archive* a, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<Source*>(data);
    std::int64_t base = 0;
    try {
      if (whence == SEEK_CUR) base = self->position;
      if (whence == SEEK_END) base = self->file.Size();
    } catch (const std::system_error& e) {
      LibArchive().set_error(a, e.code().value(), "Seek error");
      return ARCHIVE_FATAL;
    }
    if (offset < -base) {
      LibArchive().set_error(a, EINVAL, "Seek error");
      return ARCHIVE_FATAL;
    }
    self->position = base + offset;
    return self->position;
  }
};

LibArchiveReader::LibArchiveReader(ArchiveFamily family) {
  a_ = LibArchive().read_new();
  if (a_ == nullptr) throw std::bad_alloc();
  if (family == ArchiveFamily::Rar) {
    LibArchive().read_support_format_rar(a_);
    LibArchive().read_support_format_rar5(a_);
  } else {
    LibArchive().read_support_format_7zip(a_);
  }
}

LibArchiveReader::~LibArchiveReader() {
  LibArchive().read_free(a_);
}

int LibArchiveReader::Open(const std::string& path, std::function<bool()> keepGoing) {
  // A pipe or device is no archive (and opening a pipe would wait for a writer).
  const auto info = StatPath(path);
  if (info && info->kind != PathKind::File && info->kind != PathKind::Folder) {
    LibArchive().set_error(a_, EILSEQ, "Not a regular file");
    return ARCHIVE_FATAL;
  }
  auto source = std::make_unique<Source>();
  try {
    source->file = File::OpenRead(path);
  } catch (const std::system_error& e) {
    LibArchive().set_error(a_, e.code().value(), "Cannot open %s", path.c_str());
    return ARCHIVE_FATAL;
  }
  source->keepGoing = keepGoing ? std::move(keepGoing) : [] { return true; };
  source_ = std::move(source);
  LibArchive().read_set_read_callback(a_, &Source::Read);
  LibArchive().read_set_seek_callback(a_, &Source::Seek);
  LibArchive().read_set_callback_data(a_, source_.get());
  return LibArchive().read_open1(a_);
}

bool LibArchiveReader::Stopped() const {
  return source_ != nullptr && source_->stopped;
}

int LibArchiveReader::OpenVolumes(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return Open(paths.front());
  for (const std::string& path : paths) {
    const auto info = StatPath(path);
    if (info && info->kind != PathKind::File) {
      LibArchive().set_error(a_, EILSEQ, "Not a regular file");
      return ARCHIVE_FATAL;
    }
  }
  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  names.push_back(nullptr);
  return LibArchive().read_open_filenames(a_, names.data(), kReadBlock);
}

int LibArchiveReader::Next(archive_entry*& entry) {
  int r = LibArchive().read_next_header(a_, &entry);
  // Retries are libarchive's own business (a header it wants read again).
  while (r == ARCHIVE_RETRY) r = LibArchive().read_next_header(a_, &entry);
  return r;
}

int LibArchiveReader::CopyData(const File& out,
                               const std::function<void(const void*, std::size_t)>& onBlock) {
  std::int64_t end = 0;
  std::int64_t at = 0;  // where the next block goes unless it says otherwise
  for (;;) {
    const void* buf = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = LibArchive().read_data_block(a_, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    // A warning here is a damaged entry (7z reports its CRC errors so).
    if (r != ARCHIVE_OK) return r;
    if (offset != end) at = offset;
    out.WriteAt(at, buf, size);
    at += static_cast<std::int64_t>(size);
    end = std::max<std::int64_t>(end, offset + static_cast<std::int64_t>(size));
    if (onBlock && size > 0) onBlock(buf, size);
  }
  // A hole at the end of a sparse entry.
  if (out.Size() < end) out.Truncate(end);
  return ARCHIVE_OK;
}

int LibArchiveReader::DiscardData() {
  for (;;) {
    const void* buf = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = LibArchive().read_data_block(a_, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) return ARCHIVE_OK;
    if (r != ARCHIVE_OK) return r;
  }
}

int LibArchiveReader::Format() const {
  return LibArchive().format(a_);
}

int LibArchiveReader::ErrorNumber() const {
  return LibArchive().errno_of(a_);
}

std::string LibArchiveReader::ErrorString() const {
  const char* s = LibArchive().error_string(a_);
  return s != nullptr ? std::string(s) : std::string();
}

std::int64_t LibArchiveReader::HeaderPosition() const {
  return LibArchive().read_header_position(a_);
}

std::string EntryPath(archive_entry* entry) {
#ifdef _WIN32
  if (std::string wide; WideEntryPath(entry, wide)) return wide;
#endif
  const char* s = LibArchive().entry_pathname_utf8(entry);
  if (s == nullptr) s = LibArchive().entry_pathname(entry);
  if (s == nullptr) return {};
  // A RAR name stored without its Unicode form comes as the archiver's 8-bit bytes.
  return BytesAsText(s);
}

std::string BaseName(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool IsPlainFile(archive_entry* entry) {
  const auto type = LibArchive().entry_filetype(entry);
  // 7z items stored without attributes have no type at all.
  if (type != AE_IFREG && type != 0) return false;
  if (LibArchive().entry_hardlink(entry) != nullptr ||
      LibArchive().entry_symlink(entry) != nullptr) {
    return false;
  }
  // A RAR5 entry that copies another one has no size and no data of its own.
  return LibArchive().entry_size_is_set(entry) != 0;
}

std::int64_t EntrySize(archive_entry* entry) {
  return LibArchive().entry_size_is_set(entry) != 0 ? LibArchive().entry_size(entry) : 0;
}

void ApplyEntryMetadata(archive_entry* entry, const File& out) {
  if (LibArchive().entry_mtime_is_set(entry) == 0) return;
  out.SetModifiedTime(LibArchive().entry_mtime(entry), LibArchive().entry_mtime_nsec(entry));
}

}  // namespace cw
