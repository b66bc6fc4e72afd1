// Identifying images: the catalogue over the built-in list and DAT files, the decision for every
// state, the header's full size, and the verify run over a session's list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "core/base/text_util.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/entries/archive_handler.h"
#include "core/image/image_digest.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Dump;

constexpr std::size_t kKiB = 1024;

// The dumps every test here knows, their trimmed copies, and a catalogue that lists them: the DS
// ones in the built-in list, the others in a DAT.
class VerifyTest : public ::testing::Test {
 protected:
  VerifyTest()
      : dsFF(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF)),     // 1 MiB, padded with 0xFF
        ds00(test::DsDump("XYZJ", 2, 200 * kKiB, 0x00, 2)),  // 512 KiB, padded with zeros
        gba(test::DataThenFill(512 * kKiB, 100 * kKiB, 0xFF, 5)),
        ctr(test::CtrDump(2048 * kKiB, 700 * kKiB)) {
    catalogue.AddBuiltInList({test::ListedRelease(42, "Tom &amp; Jerry", dsFF, "NTR-ABCE-USA"),
                              test::ListedRelease(7, "Zero Padded", ds00, "NTR-XYZJ-JPN")});
    catalogue.AddDatText(test::LogiqxDat({{"Gba &amp; Co (Europe)", "gba.gba", &gba},
                                          {"Card (World)", "card.3ds", &ctr}}),
                         "test.dat");
  }

  VerifyOutcome Decide(const Dump& d, RomTypes type = RomTypes::romNone) const {
    const ImageDigest digest = test::DigestOf(d);
    return catalogue.Decide(digest.Size, digest.Crc,
                            type == RomTypes::romNDS ? DsGameCode(digest.Head) : std::string());
  }

  // Public so that the cases below can name them.
 public:
  Dump dsFF, ds00, gba, ctr;
  RomCatalogue catalogue;
};

struct StateCase {
  const char* what;
  const Dump VerifyTest::*dump;
  std::size_t keep;     // bytes kept of the dump (its size: all of it)
  std::size_t alterAt;  // a byte changed there, unless npos
  RomTypes type;
  VerifyState state;
  const char* title;
  bool fullCrc;  // the CRC shown is the full dump's (else the image's own)
  std::uint8_t fill;
};

TEST_F(VerifyTest, EveryStateForEverySystem) {
  constexpr std::size_t kNone = std::string::npos;
  const StateCase cases[] = {
      {"DS full", &VerifyTest::dsFF, 1024 * kKiB, kNone, RomTypes::romNDS, VerifyState::Verified,
       "0042 - Tom & Jerry", true, 0xFF},
      {"DS cut at its used size", &VerifyTest::dsFF, 300 * kKiB, kNone, RomTypes::romNDS,
       VerifyState::VerifiedTrimmed, "0042 - Tom & Jerry", true, 0xFF},
      {"DS cut one byte short of full", &VerifyTest::dsFF, 1024 * kKiB - 1, kNone, RomTypes::romNDS,
       VerifyState::VerifiedTrimmed, "0042 - Tom & Jerry", true, 0xFF},
      {"DS zero padded, cut", &VerifyTest::ds00, 200 * kKiB, kNone, RomTypes::romNDS,
       VerifyState::VerifiedTrimmed, "0007 - Zero Padded", true, 0x00},
      {"DS altered, cut", &VerifyTest::dsFF, 300 * kKiB, 0x1000, RomTypes::romNDS,
       VerifyState::Mismatch, "0042 - Tom & Jerry", false, 0xFF},
      {"DS altered, full", &VerifyTest::dsFF, 1024 * kKiB, 0x1000, RomTypes::romNDS,
       VerifyState::Mismatch, "0042 - Tom & Jerry", false, 0xFF},
      {"DS cut into its data", &VerifyTest::dsFF, 200 * kKiB, kNone, RomTypes::romNDS,
       VerifyState::Mismatch, "0042 - Tom & Jerry", false, 0xFF},
      {"GBA full", &VerifyTest::gba, 512 * kKiB, kNone, RomTypes::romGBA, VerifyState::Verified,
       "Gba & Co (Europe)", true, 0xFF},
      {"GBA cut", &VerifyTest::gba, 100 * kKiB, kNone, RomTypes::romGBA,
       VerifyState::VerifiedTrimmed, "Gba & Co (Europe)", true, 0xFF},
      {"GBA altered: not DS, so unknown", &VerifyTest::gba, 100 * kKiB, 5, RomTypes::romGBA,
       VerifyState::Unknown, "", false, 0xFF},
      {"3DS cut", &VerifyTest::ctr, 700 * kKiB, kNone, RomTypes::rom3DS,
       VerifyState::VerifiedTrimmed, "Card (World)", true, 0xFF},
      {"3DS full", &VerifyTest::ctr, 2048 * kKiB, kNone, RomTypes::rom3DS, VerifyState::Verified,
       "Card (World)", true, 0xFF},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Dump& full = this->*c.dump;
    Dump image = test::Sliced(full, c.keep);
    if (c.alterAt != kNone) image[c.alterAt] ^= 0x01;
    const VerifyOutcome out = Decide(image, c.type);
    EXPECT_STREQ(VerifyStateText(out.State), VerifyStateText(c.state));
    EXPECT_EQ(out.Title, c.title);
    EXPECT_EQ(out.Crc, c.fullCrc ? test::ZlibCrc(full) : test::ZlibCrc(image));
    if (c.state == VerifyState::VerifiedTrimmed) {
      EXPECT_EQ(out.FullSize, static_cast<std::int64_t>(full.size()));
      EXPECT_EQ(out.Fill, c.fill);
    }
  }
}

TEST_F(VerifyTest, AnUnlistedDsGameCodeIsUnknown) {
  Dump other = test::DsDump("QQQP", 3, 300 * kKiB, 0xFF, 9);
  const VerifyOutcome out = Decide(test::Sliced(other, 300 * kKiB), RomTypes::romNDS);
  EXPECT_EQ(out.State, VerifyState::Unknown);
  EXPECT_EQ(out.Title, "");
}

// Many sizes above the image: each is tried with both fills, and the matching one is found among
// them (a DAT of many sizes changes the arithmetic, not the reads).
TEST_F(VerifyTest, FindsTheSizeAmongManyCandidates) {
  std::string dat = "<datafile>";
  for (int i = 1; i <= 2000; ++i) {
    dat += "<game name=\"g" + std::to_string(i) + "\"><rom name=\"r\" size=\"" +
           std::to_string(300 * kKiB + 977 * static_cast<std::size_t>(i)) +
           "\" crc=\"12345678\"/></game>";
  }
  const Dump padded = test::Sliced(gba, 100 * kKiB);
  Dump longer = padded;
  longer.resize(300 * kKiB + 977 * 1500, 0x00);
  dat += "<game name=\"Needle\"><rom name=\"n\" size=\"" + std::to_string(longer.size()) +
         "\" crc=\"" + test::Hex8(test::ZlibCrc(longer)) + "\"/></game></datafile>";
  RomCatalogue many;
  many.AddDatText(dat, "many.dat");
  const VerifyOutcome out =
      many.Decide(static_cast<std::int64_t>(padded.size()), test::ZlibCrc(padded), {});
  EXPECT_EQ(out.State, VerifyState::VerifiedTrimmed);
  EXPECT_EQ(out.Title, "Needle");
  EXPECT_EQ(out.Fill, 0x00);
}

struct BadDatCase {
  const char* what;
  std::string text;
  const char* message;
};

TEST(RomCatalogueTest, FilesThatAreNoDatAreRefusedWithTheirName) {
  const BadDatCase cases[] = {
      {"not XML", std::string("PK\x03\x04 binary", 12), "Not a DAT file (no valid XML"},
      {"cut-off XML", "<datafile><game name=\"a\">", "Not a DAT file (no valid XML"},
      {"XML of another kind", "<?xml version=\"1.0\"?><dat><game/></dat>",
       "Not a DAT file (no <datafile> element): x.dat"},
      {"size no number",
       "<datafile><game name=\"a\"><rom size=\"12k\" crc=\"00000000\"/></game></datafile>",
       "Bad size or crc of a rom of game \"a\" at line 1"},
      {"negative size",
       "<datafile><game name=\"a\"><rom size=\"-1\" crc=\"00000000\"/></game></datafile>",
       "Bad size or crc"},
      {"crc no hex", "<datafile><game name=\"a\"><rom size=\"1\" crc=\"xyz\"/></game></datafile>",
       "Bad size or crc"},
      {"crc too long",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\"123456789\"/></game></datafile>",
       "Bad size or crc"},
      // A CRC is 8 hex digits: a shorter one is a damaged DAT, not a CRC with leading zeros.
      {"crc too short, on the third line",
       "<datafile>\n<game name=\"a\">\n<rom size=\"1\" crc=\"1234\"/></game></datafile>",
       "Bad size or crc of a rom of game \"a\" at line 3: x.dat"},
      {"crc with a sign",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\"+1234567\"/></game></datafile>",
       "Bad size or crc"},
      {"crc with a space",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\" 1234567\"/></game></datafile>",
       "Bad size or crc"},
      {"crc with a letter past f in its last digit",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\"1234567g\"/></game></datafile>",
       "Bad size or crc"},
      {"crc empty", "<datafile><game name=\"a\"><rom size=\"1\" crc=\"\"/></game></datafile>",
       "Bad size or crc"},
      {"sha1 too short",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\"12345678\" sha1=\"abcd\"/></game>"
       "</datafile>",
       "Bad size or crc"},
      {"md5 no hex",
       "<datafile><game name=\"a\"><rom size=\"1\" crc=\"12345678\" "
       "md5=\"zz345678901234567890123456789012\"/></game></datafile>",
       "Bad size or crc"},
      {"an XML error names its line", "<datafile>\n<game name=\"a\">\n</datafile>",
       "Not a DAT file (no valid XML at line 3: mismatched tag): x.dat"},
      {"nothing at all", "", "Not a DAT file (no valid XML at line 1"},
  };
  for (const BadDatCase& c : cases) {
    SCOPED_TRACE(c.what);
    RomCatalogue cat;
    try {
      cat.AddDatText(c.text, "x.dat");
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("x.dat"));
    }
  }
}

// Whatever goes wrong with a DAT file is an error that names it; nothing ends the program.
TEST(RomCatalogueTest, DatFilesThatCannotBeReadAreErrors) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  test::TempDir dir;
  const std::vector<Case> cases = {
      {"missing", dir / "missing.dat", "Cannot read DAT file: "},
#ifndef _WIN32  // no /proc on Windows
      // Opens, then fails to read.
      {"a read error", "/proc/self/mem", "Cannot read DAT file: /proc/self/mem: "},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomCatalogue cat;
    try {
      cat.AddDat(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(c.message + std::string()));
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.path));
    }
  }
}

// A DAT unpacked on the fly (`--dat <(zcat x.dat.gz)`) comes through a pipe, read as it comes.
TEST(RomCatalogueTest, ADatThroughAPipeIsRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  test::TempDir dir;
  const std::string fifo = dir / "pipe.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out << "<datafile><game name=\"Piped (Europe)\"><rom size=\"4\" crc=\"12345678\"/></game>"
           "</datafile>";
  });
  RomCatalogue cat;
  EXPECT_NO_THROW(cat.AddDat(fifo));
  writer.join();
  EXPECT_EQ(cat.EntryCount(), 1u);
#endif
}

// A DAT of one game whose name is `mib` MiB long.
void WriteDatWithLongName(const std::string& path, int mib) {
  std::ofstream out(path, std::ios::binary);
  out << "<datafile><game name=\"";
  const std::string block(1 << 20, 'n');
  for (int i = 0; i < mib; ++i) out << block;
  out << "\"><rom size=\"1\" crc=\"12345678\"/></game></datafile>";
}

// Expat holds a tag whole until it ends: one longer than any DAT has is refused before it takes
// the memory.
TEST(RomCatalogueTest, ATagBeyondAnyDatsIsRefused) {
  test::TempDir dir;
  WriteDatWithLongName(dir / "long.dat", 20);
  RomCatalogue cat;
  try {
    cat.AddDat(dir / "long.dat");
    ADD_FAILURE() << "accepted";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Not a DAT file (a tag of over 16 MiB at line 1): " + (dir / "long.dat"));
  }
}

// A limited address space and the sanitizers' shadow memory do not mix.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CW_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CW_TEST_UNDER_SANITIZER 1
#endif
#endif
#ifdef _WIN32
TEST(RomCatalogueTest, ADatBeyondMemoryIsAnError) {
  GTEST_SKIP() << "Windows has no fork and no address space limit for a process";
}
#elif !defined(CW_TEST_UNDER_SANITIZER)
// A DAT whose one tag is larger than the room left is an error, not an abort: a child process
// with a small address space reads it.
TEST(RomCatalogueTest, ADatBeyondMemoryIsAnError) {
  test::TempDir dir;
  const std::string path = dir / "huge.dat";
  WriteDatWithLongName(path, 15);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream status("/proc/self/status");
    std::string line;
    long long vmKiB = 0;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) vmKiB = std::stoll(line.substr(7));
    }
    const rlim_t room = static_cast<rlim_t>(vmKiB + 6 * 1024) * 1024;
    const rlimit limit{room, room};
    if (vmKiB == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    try {
      RomCatalogue cat;
      cat.AddDat(path);
      _exit(1);
    } catch (const CatalogueError& e) {
      _exit(std::string(e.what()) == "Out of memory reading DAT file: " + path ? 0 : 2);
    } catch (...) {
      _exit(4);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// Of each game only its name and its roms' sizes and hashes are kept: a DAT full of other things
// (long descriptions, foreign elements and attributes, games of other sections) reads as its
// dumps alone.
TEST(RomCatalogueTest, KeepsOnlyTheGamesRoms) {
  test::TempDir dir;
  const Dump a = test::DataThenFill(1000, 10, 0xFF);
  const std::string crc = test::Hex8(test::ZlibCrc(a));
  std::string dat =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datafile>\n<header><name>H</name>"
      "<rom size=\"1000\" crc=\"" +
      crc + "\"/></header>\n<game name=\"A &amp; B\" cloneof=\"" + std::string(100000, 'x') +
      "\">\n<description>" + std::string(3 << 20, 'd') + "</description><!-- " +
      std::string(1000, 'c') +
      " -->\n<release name=\"r\"/>"
      "<rom name=\"a\" size=\"1000\" crc=\"" +
      AsciiLower(crc) + "\" serial=\"" + std::string(100000, 's') +
      "\"/><part><rom size=\"7\" crc=\"00000007\"/></part>"
      "</game>\n</datafile>\n";
  test::WriteText(dir / "a.dat", dat);
  RomCatalogue cat;
  cat.AddDat(dir / "a.dat");
  EXPECT_EQ(cat.EntryCount(), 1u);
  EXPECT_EQ(cat.Decide(1000, test::ZlibCrc(a), {}).Title, "A & B");
}

TEST(RomCatalogueTest, ReadsAFolderOfDatsAndSkipsRomsWithoutCrc) {
  test::TempDir dir;
  const Dump a = test::DataThenFill(1000, 10, 0xFF);
  const Dump b = test::DataThenFill(2000, 10, 0xFF, 4);
  test::WriteText(dir / "one.dat", test::LogiqxDat({{"A", "a", &a}}));
  test::WriteText(dir / "two.XML", test::LogiqxDat({{"B &lt;beta&gt;", "b", &b}}));
  test::WriteText(dir / "readme.txt", "not read");
  test::WriteText(dir / "nodump.dat",
                  "<datafile><game name=\"N\"><rom name=\"n\" size=\"5\" status=\"nodump\"/>"
                  "<rom name=\"m\" size=\"5\" crc=\"\" status=\"nodump\"/></game></datafile>");
  RomCatalogue cat;
  cat.AddDat(dir.path().string());
  EXPECT_EQ(cat.EntryCount(), 2u);
  EXPECT_EQ(cat.Decide(2000, test::ZlibCrc(b), {}).Title, "B <beta>");

  RomCatalogue none;
  test::TempDir empty;
  EXPECT_THROW(none.AddDat(empty.path().string()), CatalogueError);
  EXPECT_THROW(none.AddDat(dir / "missing.dat"), CatalogueError);
}

struct HeaderCase {
  const char* what;
  RomTypes type;
  Dump image;
  std::optional<std::int64_t> full;
};

TEST(ImageCheckTest, FullSizeFromEachSystemsHeader) {
  Dump ctrBig = test::CtrDump(4096 * kKiB, 600 * kKiB);
  ctrBig[0x18E] = 1;  // media unit 1 KiB: twice the size
  Dump notNcsd = test::CtrDump(1024 * kKiB, 600 * kKiB);
  notNcsd[0x100] = 'X';
  Dump dsHuge = test::DsDump("ABCE", 3, 300 * kKiB, 0xFF);
  dsHuge[0x14] = 16;
  const HeaderCase cases[] = {
      {"DS capacity 3: 1 MiB", RomTypes::romNDS,
       test::Sliced(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF), 300 * kKiB), 1024 * kKiB},
      {"DS capacity beyond 4 GiB", RomTypes::romNDS, test::Sliced(dsHuge, 300 * kKiB),
       std::nullopt},
      {"3DS media units", RomTypes::rom3DS,
       test::Sliced(test::CtrDump(2048 * kKiB, 700 * kKiB), 700 * kKiB), 2048 * kKiB},
      {"3DS larger media unit", RomTypes::rom3DS, test::Sliced(ctrBig, 600 * kKiB), 8192 * kKiB},
      {"3DS without NCSD", RomTypes::rom3DS, test::Sliced(notNcsd, 600 * kKiB), std::nullopt},
      {"GBA next power of two", RomTypes::romGBA, Dump(3 * kKiB + 1, 1), 4 * kKiB},
      {"GBA already a power of two", RomTypes::romGBA, Dump(4 * kKiB, 1), 4 * kKiB},
      {"GBA empty", RomTypes::romGBA, Dump(), std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDigest d;
    d.Size = static_cast<std::int64_t>(c.image.size());
    if (!c.image.empty()) {
      std::memcpy(d.Head.data(), c.image.data(), std::min(c.image.size(), d.Head.size()));
    }
    EXPECT_EQ(FullSizeFromHeader(c.type, d), c.full);
  }
}

// One read gives the CRC, the header and whether the tail is one repeated byte.
TEST(ImageCheckTest, DigestReadsCrcHeadAndTailFill) {
  test::TempDir dir;
  Dump d = test::DataThenFill(3 * 1024 * kKiB + 5, 1024 * kKiB + 3, 0xFF);
  test::WriteBytes(dir / "x.bin", d);
  const File f = File::OpenRead(dir / "x.bin");
  const auto whole = ReadImageDigest(f, 1024 * kKiB + 3);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Crc, test::ZlibCrc(d));
  EXPECT_EQ(whole->Size, static_cast<std::int64_t>(d.size()));
  EXPECT_EQ(whole->Head[5], d[5]);
  EXPECT_EQ(whole->TailFill, std::optional<std::uint8_t>(0xFF));
  EXPECT_FALSE(ReadImageDigest(f, 1024 * kKiB + 2)->TailFill);  // takes in a data byte
  d[d.size() - 1] = 0x00;                                       // a foreign byte at the very end
  test::WriteBytes(dir / "y.bin", d);
  EXPECT_FALSE(ReadImageDigest(File::OpenRead(dir / "y.bin"), 1024 * kKiB + 3)->TailFill);
  // A stop between blocks gives nothing.
  EXPECT_FALSE(ReadImageDigest(f, -1, [](std::int64_t, std::int64_t) { return false; }));
}

TEST_F(VerifyTest, VerifyRunReportsEachEntryAndUnreadableOnes) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.nds", test::Sliced(dsFF, 300 * kKiB));
  test::WriteBytes(dir / "b.gba", gba);
  test::WriteBytes(dir / "c.3ds", test::Sliced(ctr, 1000 * kKiB));
  test::FakeHost host;
  RomSession session(host);
  for (const char* name : {"a.nds", "b.gba", "c.3ds", "gone.nds"}) session.AddRom(dir / name, 1);
  std::map<std::string, std::pair<std::string, std::string>> seen;
  session.VerifyRun(catalogue, [&](const VerifyResult& r) {
    seen[ExtractFileName(r.Entry->FileFullPath)] = {
        !r.Unreadable ? VerifyStateText(r.Outcome.State) : "error", r.Outcome.Title};
  });
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(seen["a.nds"], P("verified-trimmed", "0042 - Tom & Jerry"));
  EXPECT_EQ(seen["b.gba"], P("verified", "Gba & Co (Europe)"));
  EXPECT_EQ(seen["c.3ds"], P("verified-trimmed", "Card (World)"));
  EXPECT_EQ(seen["gone.nds"].first, "error");
  EXPECT_FALSE(host.busy);
}

std::string HashHex(const Dump& d, const EVP_MD* kind) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(d.data(), d.size(), md, &length, kind, nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

// A ZIP archive of one entry held in memory: read in blocks of 100 bytes (so the header spans
// several), unpacked by writing it out, its directory records as given.
class MemoryZip final : public ArchiveHandler {
 public:
  MemoryZip(Dump bytes, std::optional<ImageDigest> records)
      : bytes_(std::move(bytes)), records_(std::move(records)) {}
  ArchiveListing ScanArchive(PackTypes, const std::string&) override { return {}; }
  UnpackResult ExtractRom(const UnpackRequest& r, ArchiveObserver&) override {
    ++unpacked;
    test::WriteBytes(r.destFolder + r.entryName, bytes_);
    return {UnpackResult::Status::Done, ArchiveFailure::None, {}};
  }
  UnpackResult ReadEntry(const UnpackRequest&, const BlockConsumer& consume,
                         ArchiveObserver&) override {
    ++streamed;
    for (std::size_t at = 0; at < bytes_.size(); at += 100) {
      const std::size_t n = std::min<std::size_t>(100, bytes_.size() - at);
      if (!consume(reinterpret_cast<const char*>(bytes_.data() + at), n)) {
        return {UnpackResult::Status::Stopped, ArchiveFailure::None, {}};
      }
    }
    return {UnpackResult::Status::Done, ArchiveFailure::None, {}};
  }
  std::optional<ImageDigest> EntryDigest(PackTypes, const std::string&, const std::string&,
                                         std::int64_t) override {
    return records_;
  }
  int unpacked = 0;
  int streamed = 0;

 private:
  Dump bytes_;
  std::optional<ImageDigest> records_;
};

// What the archive's directory says of a zipped image.
enum class Records { True, Lying, None };

struct HashCase {
  const char* what;
  std::size_t keep;  // bytes of the dump on disk
  const char* sha1;  // "full": the dump's; "cut": the bytes on disk; "": none
  const char* md5;   // as sha1
  const char* state;
  const char* line;  // the log line after "<path>"
};

// A CRC-32 match stands only when the DAT's SHA-1 (else MD5) agrees over the dump's bytes, the
// padding a trimmed image lost included.
TEST_F(VerifyTest, ADatsShaOrMd5ConfirmsTheCrcMatch) {
  const HashCase cases[] = {
      {"full, SHA-1 agrees", 512 * kKiB, "full", "", "verified", " = G"},
      {"cut, SHA-1 of the padded dump", 100 * kKiB, "full", "full", "verified-trimmed", " = G"},
      {"cut, MD5 alone", 100 * kKiB, "", "full", "verified-trimmed", " = G"},
      {"full, SHA-1 differs", 512 * kKiB, "cut0", "full", "mismatch",
       ": the CRC-32 of G, but not its SHA-1"},
      {"cut, SHA-1 over the bytes without padding", 100 * kKiB, "cut", "", "mismatch",
       ": the CRC-32 of G, but not its SHA-1"},
      {"cut, MD5 differs", 100 * kKiB, "", "cut", "mismatch", ": the CRC-32 of G, but not its MD5"},
  };
  const Dump other = test::DataThenFill(4096, 100, 0x00, 11);
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Dump cut = test::Sliced(gba, c.keep);
    const auto hex = [&](const char* which, const EVP_MD* kind) {
      const std::string w = which;
      if (w.empty()) return std::string();
      return HashHex(w == "full" ? gba : w == "cut" ? cut : other, kind);
    };
    std::string rom = "<rom name=\"g\" size=\"" + std::to_string(gba.size()) + "\" crc=\"" +
                      test::Hex8(test::ZlibCrc(gba)) + "\"";
    if (*c.sha1) rom += " sha1=\"" + hex(c.sha1, EVP_sha1()) + "\"";
    if (*c.md5) rom += " md5=\"" + hex(c.md5, EVP_md5()) + "\"";
    RomCatalogue cat;
    cat.AddDatText("<datafile><game name=\"G\">" + rom + "/></game></datafile>", "h.dat");

    const std::string state = c.state;
    const auto expected = [&](const std::string& path) {
      return ::testing::ElementsAre(state, (state == "verified"           ? "Verified: "
                                            : state == "verified-trimmed" ? "Verified (trimmed): "
                                                                          : "Mismatch: ") +
                                               path + c.line);
    };
    const auto verify = [&](RomSession& session) {
      std::vector<std::string> seen;
      session.VerifyRun(cat, [&](const VerifyResult& r) {
        seen.push_back(VerifyStateText(r.Outcome.State));
        seen.push_back(VerifyLogLine(*r.Entry, r));
      });
      return seen;
    };
    test::TempDir dir;
    test::WriteBytes(dir / "g.gba", cut);
    test::FakeHost host;
    RomSession session(host);
    session.AddRom(dir / "g.gba", 1);
    EXPECT_THAT(verify(session), expected(dir / "g.gba"));

    // The same image zipped is read from the archive, hashed in the same read when the records
    // foretell the match; records that lie or are missing leave it to the unpacked copy.
    for (const Records records : {Records::True, Records::Lying, Records::None}) {
      SCOPED_TRACE(int(records));
      std::optional<ImageDigest> listed;
      if (records != Records::None) listed = test::DigestOf(cut);
      if (records == Records::Lying) listed->Crc ^= 1;
      MemoryZip zip(cut, listed);
      RomSession zipped(host);
      zipped.SetArchiveHandler(&zip);
      zipped.AddPackedRom(dir / "set.zip", "g.gba", std::int64_t(cut.size()), PackTypes::packZIP);
      EXPECT_THAT(verify(zipped), expected(dir / "set.zip" + std::string(" [g.gba]")));
      EXPECT_EQ(zip.streamed, 1);
      EXPECT_EQ(zip.unpacked, records == Records::True ? 0 : 1);
    }
  }
  // An image no list knows is settled by the one read, records or not.
  test::FakeHost host;
  MemoryZip zip(other, std::nullopt);
  RomSession session(host);
  session.SetArchiveHandler(&zip);
  session.AddPackedRom("/nowhere/set.zip", "o.gba", std::int64_t(other.size()), PackTypes::packZIP);
  std::vector<std::string> seen;
  session.VerifyRun(catalogue, [&](const VerifyResult& r) {
    seen.push_back(std::string(VerifyStateText(r.Outcome.State)) + " " + test::Hex8(r.Outcome.Crc));
  });
  EXPECT_THAT(seen, ::testing::ElementsAre("unknown " + test::Hex8(test::ZlibCrc(other))));
  EXPECT_EQ(zip.streamed, 1);
  EXPECT_EQ(zip.unpacked, 0);
}

}  // namespace
}  // namespace cw
