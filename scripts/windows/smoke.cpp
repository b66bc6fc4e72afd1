// Smoke check of the MinGW builds of the dependencies, run under Wine by smoke.sh: writes ZIP
// and 7z archives in memory with each compressor (zlib, liblzma, bzip2), reads them back from
// memory and compares, parses a little XML with pugixml, folds a name with utf8proc, hashes with
// libb2's BLAKE2sp, and reads any archives named on the command line (RAR included) from memory.
//
// Names go through libarchive's wide-character calls: on Windows its narrow names follow the
// ANSI code page, and libarchive 3.6.2 leaves the narrow name of an entry named only in UTF-8
// empty, which its ZIP writer then reads through a null pointer.
#include <archive.h>
#include <archive_entry.h>
#include <blake2.h>
#include <utf8proc.h>
#include <zlib.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::wstring name;
  std::string data;
};

bool fail(const char* what, archive* a) {
  std::printf("FAIL %s: %s\n", what, a ? archive_error_string(a) : "");
  return false;
}

bool write_archive(const char* format, const char* option, const std::vector<Entry>& entries,
                   std::vector<char>& out) {
  archive* a = archive_write_new();
  if (archive_write_set_format_by_name(a, format) != ARCHIVE_OK) return fail("format", a);
  if (option && archive_write_set_options(a, option) != ARCHIVE_OK) return fail(option, a);
  out.assign(1 << 20, '\0');
  size_t used = 0;
  if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK)
    return fail("open for writing", a);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname_w(entry, e.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        archive_write_data(a, e.data.data(), e.data.size()) !=
            static_cast<la_ssize_t>(e.data.size()))
      return fail("write", a);
    archive_entry_free(entry);
  }
  if (archive_write_close(a) != ARCHIVE_OK) return fail("close after writing", a);
  archive_write_free(a);
  out.resize(used);
  return true;
}

// Reads an archive from memory; prints its entries and collects them when `got` is given.
bool read_archive(const std::vector<char>& bytes, std::vector<Entry>* got) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK)
    return fail("open for reading", a);
  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    std::string data;
    if (archive_entry_filetype(entry) == AE_IFREG) {
      char buf[16384];
      la_ssize_t n;
      while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<size_t>(n));
      if (n < 0) return fail("read data", a);
    }
    // The console's code page cannot be relied on: non-ASCII characters print as '?'.
    std::string shown;
    for (const wchar_t* c = name ? name : L"?"; *c; ++c)
      shown += *c < 0x80 ? static_cast<char>(*c) : '?';
    std::printf("  %s  %zu bytes  %s\n", archive_format_name(a), data.size(), shown.c_str());
    if (got) got->push_back({name ? name : L"", data});
  }
  if (r != ARCHIVE_EOF) return fail("read header", a);
  archive_read_free(a);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string rom;
  for (int i = 0; i < 300000; ++i) rom += static_cast<char>((i * 7 + i / 1000) & 0xff);
  rom.append(200000, '\xff');
  const std::vector<Entry> entries{{L"game.nds", rom}, {L"名前/ゲーム.gba", "small"}};

  struct Case {
    const char* format;
    const char* option;
  };
  const Case cases[]{{"zip", "zip:compression=deflate,zip:hdrcharset=UTF-8"},
                     {"7zip", "7zip:compression=lzma2"},
                     {"7zip", "7zip:compression=bzip2"},
                     {"7zip", "7zip:compression=deflate"}};
  bool ok = true;
  for (const Case& c : cases) {
    std::printf("%s (%s)\n", c.format, c.option);
    std::vector<char> bytes;
    std::vector<Entry> got;
    if (!write_archive(c.format, c.option, entries, bytes) || !read_archive(bytes, &got)) {
      ok = false;
      continue;
    }
    bool same = got.size() == entries.size();
    for (size_t i = 0; same && i < got.size(); ++i)
      same = got[i].name == entries[i].name && got[i].data == entries[i].data;
    if (!same) {
      std::printf("FAIL %s: read back differs\n", c.option);
      ok = false;
    }
  }

  pugi::xml_document doc;
  const bool xml =
      doc.load_string("<games><game crc=\"1234ABCD\">Test</game></games>") &&
      std::strcmp(doc.child("games").child("game").attribute("crc").value(), "1234ABCD") == 0;
  std::printf("pugixml %s\n", xml ? "ok" : "FAIL");
  ok = ok && xml;

  // The same text folds alike, and hashes alike, on Linux.
  auto* folded = utf8proc_NFKC_Casefold(reinterpret_cast<const utf8proc_uint8_t*>("ＡÄß.NDS"));
  const bool fold = folded && std::strcmp(reinterpret_cast<char*>(folded), "aäss.nds") == 0;
  std::free(folded);
  std::printf("utf8proc %s %s\n", utf8proc_version(), fold ? "ok" : "FAIL");
  uint8_t digest[32];
  const char text[] = "Cartwhittler";
  blake2sp(digest, text, nullptr, sizeof digest, sizeof text - 1, 0);
  char hex[65];
  for (size_t i = 0; i < sizeof digest; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  const bool hash =
      std::strcmp(hex, "6660b228eec17bfa642c68dfd4a3ff565f622f801d4e2200b8eb1b9158f3f62b") == 0;
  std::printf("libb2 BLAKE2sp %s\n", hash ? "ok" : "FAIL");
  ok = ok && fold && hash;

  std::printf("%s; zlib %s, z_off64_t has %zu bytes, uLong %zu\n", archive_version_details(),
              zlibVersion(), sizeof(z_off64_t), sizeof(uLong));

  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::printf("%s\n", argv[i]);
    if (!in.good() && !in.eof()) {
      std::printf("FAIL cannot read %s\n", argv[i]);
      ok = false;
    } else if (!read_archive(bytes, nullptr)) {
      ok = false;
    }
  }

  std::printf("%s\n", ok ? "smoke: all passed" : "smoke: FAILED");
  return ok ? 0 : 1;
}
