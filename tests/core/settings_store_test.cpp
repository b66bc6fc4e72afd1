/*
 * Checks how the program's options become a small tagged text, go through a UserStore and come
 * back. Tests seed raw text with Store, often the default document with one value swapped by With,
 * then call LoadSettings and compare the result with a default-constructed CartwhittlerSettings.
 * Loading has to give usable settings whatever it finds, with an error text only when the store
 * itself fails, while saving lets the exception out. StoredText reads the file on disk, so written
 * bytes are checked without help from the loader.
 */
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "core/platform/user_store.h"
#include "file_user_store.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::FileUserStore;

// Compared byte for byte, so item order, four-space indents and CRLF ends all count. The first
// line has doubled slashes because the node writer puts its own pair before a comment text that
// already begins with one. Two keys differ from their fields: LastScanFolder is FolderScan, and
// SkipExistingRoms is SkipExistingRomss.
const char kDefaultText[] =
    "<AppSettings> // // Cartwhittler Settings\r\n"
    "    <ScanInsideZips>1</ScanInsideZips>\r\n"
    "    <ScanInsideSubfolders>1</ScanInsideSubfolders>\r\n"
    "    <ProcessOnlySelected>0</ProcessOnlySelected>\r\n"
    "    <SkipDSi>0</SkipDSi>\r\n"
    "    <Skip3DSCard12>0</Skip3DSCard12>\r\n"
    "    <RemoveSceneNumbers>0</RemoveSceneNumbers>\r\n"
    "    <CheckVersionOnStart>1</CheckVersionOnStart>\r\n"
    "    <SkipExistingRoms>1</SkipExistingRoms>\r\n"
    "    <BackupRoms>0</BackupRoms>\r\n"
    "    <FolderMode>1</FolderMode>\r\n"
    "    <WriteFolder></WriteFolder>\r\n"
    "    <LastScanFolder></LastScanFolder>\r\n"
    "    <ParallelJobs>0</ParallelJobs>\r\n"
    "</AppSettings>\r\n";

// A store in a temporary folder, never the user's own settings.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The path is spelled out instead of built from the key constants, so a changed key or value
  // name shows up as a failure here.
  std::string StoredText() {
    const auto bytes = test::ReadBytes(dir_ / "Software/Cartwhittler3/Settings");
    return {bytes.begin(), bytes.end()};
  }
  // Goes around SaveSettings, which could not produce the malformed texts some tests need.
  void Store(const std::string& text) {
    store_.WriteString(kSettingsKeyPath, kSettingsValueName, text);
  }
  // A stored document with one item replaced.
  static std::string With(const std::string& key, const std::string& value) {
    std::string text = kDefaultText;
    const std::string open = "<" + key + ">";
    // The key must stand in kDefaultText in this exact case, as a failed search is not checked.
    // With FolderMode and "3", `at` lands just past the opening tag and the single character 1
    // before the closing tag gives way to 3. For an empty item the replaced length is 0, so the
    // value is inserted.
    const std::size_t at = text.find(open) + open.size();
    text.replace(at, text.find("</", at) - at, value);
    return text;
  }

  // Must stay declared before store_, whose initialiser reads dir_.path().
  test::TempDir dir_;
  FileUserStore store_{dir_.path()};
};

TEST_F(SettingsStoreTest, FirstRunGivesDefaults) {
  const LoadedSettings loaded = LoadSettings(store_);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.settings, CartwhittlerSettings());
  // The comparison above would still pass if a default changed on both sides, so the values
  // themselves are pinned here.
  EXPECT_TRUE(loaded.settings.ScanInsideZips);
  EXPECT_TRUE(loaded.settings.ScanInsideSubfolders);
  EXPECT_TRUE(loaded.settings.SkipExistingRomss);
  EXPECT_TRUE(loaded.settings.CheckVersionOnStart);
  EXPECT_FALSE(loaded.settings.ProcessOnlySelected || loaded.settings.SkipDSi ||
               loaded.settings.Skip3DSCard12 || loaded.settings.RemoveSceneNumbers ||
               loaded.settings.BackupRoms);
  EXPECT_EQ(loaded.settings.FolderMode, FolderMode::InPlace);
  EXPECT_EQ(loaded.settings.WriteFolder, "");
  EXPECT_EQ(loaded.settings.FolderScan, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Software")) << "loading writes nothing";
}

TEST_F(SettingsStoreTest, SavesTheDocumentLineForLine) {
  SaveSettings(store_, CartwhittlerSettings());
  EXPECT_EQ(StoredText(), kDefaultText);
  EXPECT_EQ(SettingsText(CartwhittlerSettings()), kDefaultText);
}

TEST_F(SettingsStoreTest, RoundTripAndSavingAgainGivesTheSameText) {
  // Every item of kDefaultText gets a value other than its default; one lost in saving or loading
  // would fall back and break the comparison.
  CartwhittlerSettings s;
  s.ScanInsideZips = false;
  s.ScanInsideSubfolders = false;
  s.ProcessOnlySelected = true;
  s.SkipDSi = true;
  s.Skip3DSCard12 = true;
  s.RemoveSceneNumbers = true;
  s.SkipExistingRomss = false;
  s.BackupRoms = true;
  s.CheckVersionOnStart = false;
  s.FolderMode = FolderMode::OutputFolder;
  s.WriteFolder = "/home/me/Roms & Hacks/out/";
  // The five characters of the entity must come back as they are, neither decoded nor escaped a
  // second time.
  s.FolderScan = "/media/Pok\xC3\xA9mon &amp; more";
  s.ParallelJobs = 3;
  SaveSettings(store_, s);
  const std::string first = StoredText();
  // The output folder mode is kept as the 2 that stored options have always held.
  EXPECT_NE(first.find("    <FolderMode>2</FolderMode>\r\n"), std::string::npos);
  EXPECT_NE(first.find("    <WriteFolder>/home/me/Roms & Hacks/out/</WriteFolder>\r\n"),
            std::string::npos);

  const LoadedSettings loaded = LoadSettings(store_);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.settings, s);
  SaveSettings(store_, loaded.settings);
  EXPECT_EQ(StoredText(), first);
}

TEST_F(SettingsStoreTest, FolderModeOtherThanOneOrTwoLoadsAsOne) {
  // Text that is no whole number, such as "2 " with its trailing space, ends at 1 like any other
  // unknown mode. "$2" is hexadecimal for 2 and is accepted.
  const std::pair<const char*, int> cases[] = {
      {"0", 1}, {"3", 1}, {"-1", 1}, {"abc", 1}, {"", 1}, {"2 ", 1}, {"2", 2}, {"$2", 2}, {"1", 1},
  };
  for (const auto& [stored, mode] : cases) {
    Store(With("FolderMode", stored));
    EXPECT_EQ(int(LoadSettings(store_).settings.FolderMode), mode) << '"' << stored << '"';
  }
}

TEST_F(SettingsStoreTest, OnlyAOneIsTrue) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"0", false}, {"true", false}, {"yes", false}, {" 1", false}, {"", false},
  };
  for (const auto& [stored, value] : cases) {
    // Two items with opposite defaults tell a stored value from a fallback: "yes" must turn this
    // one off, though its default is on.
    Store(With("SkipExistingRoms", stored));  // default true
    EXPECT_EQ(LoadSettings(store_).settings.SkipExistingRomss, value) << '"' << stored << '"';
    Store(With("SkipDSi", stored));  // default false
    EXPECT_EQ(LoadSettings(store_).settings.SkipDSi, value) << '"' << stored << '"';
  }
}

TEST_F(SettingsStoreTest, ParallelJobsOutOfRangeLoadsAsOnePerCore) {
  // The accepted range is 1 to 256. Anything else becomes 0, the default that stands for one job
  // per core.
  for (const auto& [stored, jobs] : std::vector<std::pair<std::string, int>>{
           {"1", 1}, {"256", 256}, {"257", 0}, {"-2", 0}, {"x", 0}}) {
    Store(With("ParallelJobs", stored));
    EXPECT_EQ(LoadSettings(store_).settings.ParallelJobs, jobs) << '"' << stored << '"';
  }
}

TEST_F(SettingsStoreTest, MissingItemsTakeTheirDefaults) {
  Store("<AppSettings>\r\n    <SkipDSi>1</SkipDSi>\r\n</AppSettings>\r\n");
  CartwhittlerSettings expected;
  expected.SkipDSi = true;
  EXPECT_EQ(LoadSettings(store_).settings, expected);

  // None of these yields items: two have no tag of the right name, the third has the node name in
  // the wrong case, and the last lacks the closing tag, so its node counts as empty. That is no
  // error, just defaults.
  for (const char* text : {"", "garbage", "<appsettings><SkipDSi>1</SkipDSi></appsettings>",
                           "<AppSettings><SkipDSi>1</SkipDSi>"}) {
    Store(text);
    const LoadedSettings loaded = LoadSettings(store_);
    EXPECT_EQ(loaded.settings, CartwhittlerSettings()) << text;
    EXPECT_EQ(loaded.error, "") << text;
  }
}

TEST_F(SettingsStoreTest, KeysMatchWithoutCase) {
  Store(
      "<AppSettings>\r\n"
      "    <skipdsi>1</skipdsi>\r\n"
      "    <FOLDERMODE>2</FOLDERMODE>\r\n"
      "    <writefolder>/out/</writefolder>\r\n"
      "    <skipexistingroms>0</skipexistingroms>\r\n"
      "</AppSettings>\r\n");
  const CartwhittlerSettings s = LoadSettings(store_).settings;
  EXPECT_TRUE(s.SkipDSi);
  EXPECT_EQ(s.FolderMode, FolderMode::OutputFolder);
  EXPECT_EQ(s.WriteFolder, "/out/");
  EXPECT_FALSE(s.SkipExistingRomss);
}

TEST_F(SettingsStoreTest, CDataAroundAFolderIsRemoved) {
  Store(With("LastScanFolder", "<![CDATA[/roms]]>"));
  EXPECT_EQ(LoadSettings(store_).settings.FolderScan, "/roms");
}

// A store whose read fails the way a broken registry value does.
class BrokenStore : public UserStore {
 public:
  // Kind 0 throws an exception with a known message, 1 another standard exception, and any other
  // value an int, which only a catch-all handler receives.
  explicit BrokenStore(int kind) : kind_(kind) {}
  std::string ReadString(const std::string&, const std::string&) override {
    if (kind_ == 0) throw std::runtime_error("Invalid data type for 'Settings'");
    if (kind_ == 1) throw std::bad_alloc();
    throw 42;
  }
  void WriteString(const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("Access is denied");
  }

 private:
  int kind_;
};

TEST_F(SettingsStoreTest, BrokenValueIsReportedAndDefaultsApply) {
  // The stored value is a folder, not a readable value.
  std::filesystem::create_directories(dir_ / "Software/Cartwhittler3/Settings");
  LoadedSettings loaded = LoadSettings(store_);
  EXPECT_NE(loaded.error, "");
  EXPECT_EQ(loaded.settings, CartwhittlerSettings());

  for (int kind : {0, 1, 2}) {
    BrokenStore broken(kind);
    loaded = LoadSettings(broken);
    EXPECT_NE(loaded.error, "") << kind;
    EXPECT_EQ(loaded.settings, CartwhittlerSettings()) << kind;
  }
  BrokenStore wrongType(0);
  // A standard exception's message is passed on unchanged; for the other kinds the loop only asks
  // for some text.
  EXPECT_EQ(LoadSettings(wrongType).error, "Invalid data type for 'Settings'");
}

TEST_F(SettingsStoreTest, SaveFailureReachesTheCaller) {
  BrokenStore broken(0);
  // Unlike loading, saving has no error text to return, so a caller has to catch.
  EXPECT_THROW(SaveSettings(broken, CartwhittlerSettings()), std::runtime_error);

  // The store's root is a file: nothing can be created under it.
  test::WriteBytes(dir_ / "file", {'x'});
  FileUserStore blocked(dir_ / "file");
  EXPECT_THROW(SaveSettings(blocked, CartwhittlerSettings()), std::runtime_error);
}

TEST(FileUserStore, KeyPathsBecomeFolders) {
  FileUserStore store("/base");
  EXPECT_EQ(store.ValuePath("Software\\Cartwhittler3", "Settings"),
            std::filesystem::path("/base/Software/Cartwhittler3/Settings"));
  // Refused are empty parts, dot parts and forward slashes. Otherwise a key could leave the root
  // folder or share a file with a differently spelled key.
  for (const char* bad : {"", "Software\\..", "a\\\\b", "a/b", "."}) {
    EXPECT_THROW(store.ValuePath(bad, "Settings"), std::invalid_argument) << bad;
  }
  EXPECT_THROW(store.ValuePath("Software", ".."), std::invalid_argument);
}

}  // namespace
}  // namespace cw
