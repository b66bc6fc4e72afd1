#pragma once

// Archives built by the tests themselves: ZIP files with every field under control, RAR 4 and
// RAR5 archives with stored entries (no RAR writer exists on Debian main), and through
// libarchive's writer 7z archives and ZIP files with its extra fields and ZIP64 records.

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cw::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}

inline std::uint32_t Crc32(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

inline Bytes RawDeflate(const Bytes& data) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Bytes that do not compress (a fixed pseudo-random sequence).
inline Bytes NoiseBytes(std::size_t size, std::uint32_t seed = 12345) {
  Bytes b(size);
  std::uint32_t x = seed;
  for (auto& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

struct ZipItem {
  ZipItem(std::string name_, Bytes data_, std::uint16_t method_ = 8, std::uint16_t flags_ = 0,
          std::uint32_t externalAttributes_ = 0x20, bool descriptor_ = false,
          std::optional<std::uint32_t> recordedSize_ = {})
      : name(std::move(name_)),
        data(std::move(data_)),
        method(method_),
        flags(flags_),
        externalAttributes(externalAttributes_),
        descriptor(descriptor_),
        recordedSize(recordedSize_) {}

  std::string name;      // the stored name bytes
  Bytes data;            // the entry's content
  std::uint16_t method;  // 8 deflates; any other method stores `data` as it is
  std::uint16_t flags;
  std::uint32_t externalAttributes;
  // Sizes and CRC in a data descriptor after the data, zero in the local header.
  bool descriptor;
  std::optional<std::uint32_t> recordedSize;  // uncompressed size written to the headers
  std::optional<Bytes> packed;  // the data as written, instead of `data` packed by `method`
};

inline Bytes BuildZip(const std::vector<ZipItem>& items, const std::string& comment = {}) {
  Bytes out, central;
  for (const ZipItem& it : items) {
    const Bytes packed = it.packed ? *it.packed : it.method == 8 ? RawDeflate(it.data) : it.data;
    const std::uint32_t crc = Crc32(it.data);
    const std::uint32_t size = it.recordedSize.value_or(static_cast<std::uint32_t>(it.data.size()));
    const std::uint16_t flags = static_cast<std::uint16_t>(it.flags | (it.descriptor ? 0x08 : 0));
    const auto offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, it.method);
    Put32(out, 0x58A16000);  // 2024-05-01 12:00:00
    Put32(out, it.descriptor ? 0 : crc);
    Put32(out, it.descriptor ? 0 : static_cast<std::uint32_t>(packed.size()));
    Put32(out, it.descriptor ? 0 : size);
    Put16(out, static_cast<std::uint32_t>(it.name.size()));
    Put16(out, 0);
    PutText(out, it.name);
    out.insert(out.end(), packed.begin(), packed.end());
    if (it.descriptor) {
      Put32(out, 0x08074B50);
      Put32(out, crc);
      Put32(out, static_cast<std::uint32_t>(packed.size()));
      Put32(out, size);
    }
    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, it.method);
    Put32(central, 0x58A16000);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(packed.size()));
    Put32(central, size);
    Put16(central, static_cast<std::uint32_t>(it.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, it.externalAttributes);
    Put32(central, offset);
    PutText(central, it.name);
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, static_cast<std::uint32_t>(comment.size()));
  PutText(out, comment);
  return out;
}

struct RarItem {
  RarItem(std::string name_, Bytes data_, std::uint8_t hostOs_ = 3,
          std::uint32_t attributes_ = 0100644, bool encrypted_ = false, bool directory_ = false)
      : name(std::move(name_)),
        data(std::move(data_)),
        hostOs(hostOs_),
        attributes(attributes_),
        encrypted(encrypted_),
        directory(directory_) {}

  std::string name;  // stored as it is (8-bit name, no Unicode form)
  Bytes data;
  std::uint8_t hostOs;       // 3 Unix, 2 Windows
  std::uint32_t attributes;  // Unix mode, or Windows attributes
  bool encrypted;
  bool directory;
  std::optional<std::uint32_t> recordedSize;  // the unpacked size written, else the data's
};

// A RAR 4 archive whose entries are stored, not compressed.
inline Bytes BuildStoredRar(const std::vector<RarItem>& items) {
  Bytes out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  const auto block = [&](Bytes body) {  // body starts with HEAD_TYPE
    const std::uint32_t crc = Crc32(body) & 0xFFFF;
    Put16(out, crc);
    out.insert(out.end(), body.begin(), body.end());
  };
  Bytes mainHeader = {0x73};
  Put16(mainHeader, 0);   // flags
  Put16(mainHeader, 13);  // header size
  Put16(mainHeader, 0);
  Put32(mainHeader, 0);
  block(mainHeader);
  for (const RarItem& it : items) {
    std::uint16_t flags = 0x8000;  // data size follows
    if (it.encrypted) flags |= 0x04;
    if (it.directory) flags |= 0xE0;
    Bytes h = {0x74};
    Put16(h, flags);
    Put16(h, static_cast<std::uint32_t>(32 + it.name.size()));
    Put32(h, static_cast<std::uint32_t>(it.data.size()));                            // packed
    Put32(h, it.recordedSize.value_or(static_cast<std::uint32_t>(it.data.size())));  // unpacked
    h.push_back(it.hostOs);
    Put32(h, Crc32(it.data));
    Put32(h, 0x58A16000);
    h.push_back(20);    // version needed
    h.push_back(0x30);  // method: store
    Put16(h, static_cast<std::uint32_t>(it.name.size()));
    Put32(h, it.attributes);
    PutText(h, it.name);
    block(h);
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  Bytes end = {0x7B};
  Put16(end, 0x4000);
  Put16(end, 7);
  block(end);
  return out;
}

// RAR5 numbers: seven bits a byte, low bits first.
inline void PutVint(Bytes& b, std::uint64_t v) {
  do {
    std::uint8_t byte = v & 0x7F;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    b.push_back(byte);
  } while (v != 0);
}

struct Rar5Item {
  Rar5Item(std::string name_, Bytes data_, bool withCrc_ = true,
           std::optional<std::uint64_t> recordedSize_ = {}, std::optional<Bytes> blake2_ = {})
      : name(std::move(name_)),
        data(std::move(data_)),
        withCrc(withCrc_),
        recordedSize(recordedSize_),
        blake2(std::move(blake2_)) {}

  std::string name;
  Bytes data;
  bool withCrc = true;                        // the file header records the data's CRC-32
  std::optional<std::uint64_t> recordedSize;  // the unpacked size written, else the data's
  std::optional<Bytes> blake2;                // a BLAKE2sp hash record with these 32 bytes
};

// A RAR5 archive whose entries are stored, each with what its item says of its data.
inline Bytes BuildStoredRar5Items(const std::vector<Rar5Item>& items) {
  Bytes out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
  const auto header = [&](const Bytes& body) {  // body starts with the header type
    Bytes sized;
    PutVint(sized, body.size());
    sized.insert(sized.end(), body.begin(), body.end());
    Put32(out, Crc32(sized));
    out.insert(out.end(), sized.begin(), sized.end());
  };
  header({1, 0, 0});  // main header: no flags, no archive flags
  for (const Rar5Item& it : items) {
    Bytes extra;
    if (it.blake2) {
      Bytes record;
      PutVint(record, 2);  // hash record
      PutVint(record, 0);  // BLAKE2sp
      record.insert(record.end(), it.blake2->begin(), it.blake2->end());
      PutVint(extra, record.size());
      extra.insert(extra.end(), record.begin(), record.end());
    }
    Bytes h;
    PutVint(h, 2);                      // file header
    PutVint(h, extra.empty() ? 2 : 3);  // a data area follows (and an extra area)
    if (!extra.empty()) PutVint(h, extra.size());
    PutVint(h, it.data.size());
    PutVint(h, it.withCrc ? 4 : 0);  // file flags: the CRC-32 is present
    PutVint(h, it.recordedSize.value_or(it.data.size()));
    PutVint(h, 0644);
    if (it.withCrc) Put32(h, Crc32(it.data));
    PutVint(h, 0);  // version 0, method store
    PutVint(h, 1);  // Unix
    PutVint(h, it.name.size());
    PutText(h, it.name);
    h.insert(h.end(), extra.begin(), extra.end());
    header(h);
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  header({5, 0, 0});  // end of archive
  return out;
}

// A RAR5 archive whose entries are stored, each with the CRC-32 of its data.
inline Bytes BuildStoredRar5(const std::vector<std::pair<std::string, Bytes>>& items) {
  std::vector<Rar5Item> full;
  for (const auto& [name, data] : items) full.emplace_back(name, data);
  return BuildStoredRar5Items(full);
}

// The names directly in `folder`, sorted: what an unpack left there (temporary files included).
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file, folder or link to put into an archive libarchive writes, by its path inside it.
struct ArchiveFile {
  ArchiveFile(std::string path_, Bytes data_ = {})
      : path(std::move(path_)), data(std::move(data_)) {}
  static ArchiveFile Folder(std::string path_) {
    ArchiveFile f(std::move(path_));
    f.folder = true;
    return f;
  }
  static ArchiveFile Link(std::string path_, std::string target_) {
    ArchiveFile f(std::move(path_));
    f.linkTarget = std::move(target_);
    return f;
  }

  std::string path;
  Bytes data;
  bool folder = false;
  std::string linkTarget;  // a symbolic link to this when not empty
};

// An archive libarchive writes: `format` as archive_write_set_format_by_name takes it ("7zip",
// "zip"), `options` as archive_write_set_options takes them ("7zip:compression=store",
// "zip:zip64"). Throws when libarchive refuses.
inline Bytes WriteArchive(const char* format, const std::string& options,
                          const std::vector<ArchiveFile>& files) {
  Bytes out;
  archive* a = archive_write_new();
  const auto fail = [&](const char* step) {
    const std::string why =
        std::string(step) + ": " + (archive_error_string(a) ? archive_error_string(a) : "?");
    archive_write_free(a);
    throw std::runtime_error(why);
  };
  if (archive_write_set_format_by_name(a, format) != ARCHIVE_OK) fail("format");
  if (!options.empty() && archive_write_set_options(a, options.c_str()) != ARCHIVE_OK)
    fail("options");
  archive_write_set_bytes_in_last_block(a, 1);  // no padding after the archive
  const auto write = [](archive*, void* to, const void* buffer, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    static_cast<Bytes*>(to)->insert(static_cast<Bytes*>(to)->end(), bytes, bytes + length);
    return static_cast<la_ssize_t>(length);
  };
  if (archive_write_open2(a, &out, nullptr, write, nullptr, nullptr) != ARCHIVE_OK) fail("open");
  for (const ArchiveFile& f : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, f.path.c_str());
    archive_entry_set_mtime(e, 1714564800, 0);  // 2024-05-01 12:00:00
    if (f.folder) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
    } else if (!f.linkTarget.empty()) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_perm(e, 0777);
      archive_entry_set_symlink_utf8(e, f.linkTarget.c_str());
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(f.data.size()));
    }
    const bool written = archive_write_header(a, e) == ARCHIVE_OK &&
                         (f.data.empty() || archive_write_data(a, f.data.data(), f.data.size()) ==
                                                static_cast<la_ssize_t>(f.data.size()));
    archive_entry_free(e);
    if (!written) fail("entry");
  }
  if (archive_write_close(a) != ARCHIVE_OK) fail("close");
  archive_write_free(a);
  return out;
}

// A 7z archive of `files`, packed with LZMA (or stored) in one solid block.
inline Bytes Build7z(const std::vector<ArchiveFile>& files, bool stored = false) {
  return WriteArchive("7zip", stored ? "7zip:compression=store" : "", files);
}

// Runs a shell command; returns its exit status. Only for what no builder here makes (an
// encrypted 7z archive): such tests run where the tool is, and skip on Windows.
inline int Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace cw::test
