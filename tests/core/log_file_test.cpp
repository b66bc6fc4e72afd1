/*
 * Checks the steps of saving a log: converting text to Windows-1252, joining lines into bytes,
 * completing the file name and writing the file. The first three are compared as plain strings;
 * only the save tests touch the disk, each in its own temporary folder.
 */
#include "core/platform/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace cw {
namespace {

// A valid character outside the code page gives one question mark however many bytes it takes,
// while invalid input gives one per bad byte, so the three-byte overlong form becomes three.
TEST(LogFile, Windows1252Encoding) {
  const struct {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},                  // Latin-1 range
      {"\xE2\x82\xAC \xE2\x84\xA2 \xC5\xB8", "\x80 \x99 \x9F"},  // the 0x80-0x9F table
      {"\xC2\x81\xC2\x9D", "\x81\x9D"},                          // undefined slots round-trip
      {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE", "?? ?"},     // not in the code page
      {"bad \xFF\xC3 end", "bad ?? end"},                        // invalid UTF-8
      {"\xE0\x80\xAF", "???"},                                   // overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
  // The explicit length keeps the NUL and the b after it, which a plain literal would lose.
  EXPECT_EQ(Utf8ToAnsi(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// Each line gets a line end, the last one too, so an empty list gives no bytes at all.
TEST(LogFile, Utf8LinesWithThePlatformsLineEnd) {
  EXPECT_EQ(LogFileBytes({}), "");
  // Japanese names, signs outside Windows-1252 and empty lines all survive.
  EXPECT_EQ(LogFileBytes({"Log", "", "", "Trimmed 1,00 KB: \xC3\xA9.nds",
                          "SKIP: \xE6\x97\xA5\xE6\x9C\xAC.nds \xF0\x9F\x8E\xAE"}),
            "Log\n\n\nTrimmed 1,00 KB: \xC3\xA9.nds\nSKIP: \xE6\x97\xA5\xE6\x9C\xAC.nds "
            "\xF0\x9F\x8E\xAE\n");
}

TEST(LogFile, DefaultExtensionOnlyWhenTheNameHasNone) {
  const struct {
    const char* path;
    const char* result;
  } cases[] = {
      {"/tmp/log", "/tmp/log.txt"},
      {"/tmp/log.txt", "/tmp/log.txt"},
      {"/tmp/log.text", "/tmp/log.text"},
      {"/tmp/v1.2/log", "/tmp/v1.2/log.txt"},  // a dot in the folder is no extension
      {"log", "log.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.path, ".txt"), c.result);
}

// The old 5000 bytes outnumber the new 10, so a write without truncation would leave a tail and
// fail the comparison.
TEST(LogFile, SaveReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir / "run.txt";
  test::WriteBytes(path, std::vector<std::uint8_t>(5000, 'x'));
  SaveLogFile(path, {"one", "t\xC3\xA4st"});
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one\nt\xC3\xA4st\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(LogFile, SaveIntoAMissingFolderThrows) {
  test::TempDir dir;
  EXPECT_THROW(SaveLogFile(dir / "no/such/folder/log.txt", {"x"}), std::system_error);
}

}  // namespace
}  // namespace cw
