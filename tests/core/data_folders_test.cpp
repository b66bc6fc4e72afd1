// Where data files are looked up: the user's XDG data folder, the system's, then beside the
// program.
#include "core/platform/data_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/catalogue/rom_db.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

using ::testing::ElementsAre;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// The cases name folders as POSIX paths, which are not absolute on Windows (no drive).
constexpr const char* kPosixPaths = "the XDG cases name POSIX paths, not absolute on Windows";

// Sets or unsets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      test::SetEnv(name, *value);
    } else {
      test::UnsetEnv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      test::SetEnv(name_, *old_);
    } else {
      test::UnsetEnv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolders, UserDataFolderFollowsTheXdgRules) {
  if (kWindows) GTEST_SKIP() << kPosixPaths;
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/cartwhittler/"},
      {"/data/", "/home/u", "/data/cartwhittler/"},
      {std::nullopt, "/home/u", "/home/u/.local/share/cartwhittler/"},
      {"", "/home/u", "/home/u/.local/share/cartwhittler/"},
      {"relative/data", "/home/u", "/home/u/.local/share/cartwhittler/"},  // invalid: ignored
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserDataFolder(), c.expected) << c.xdg.value_or("(unset)");
  }
}

TEST(DataFolders, SystemFoldersFollowXdgDataDirs) {
  if (kWindows) GTEST_SKIP() << kPosixPaths;
  const std::pair<std::optional<std::string>, std::vector<std::string>> cases[] = {
      {std::nullopt, {"/usr/local/share/cartwhittler/", "/usr/share/cartwhittler/"}},
      {"", {"/usr/local/share/cartwhittler/", "/usr/share/cartwhittler/"}},
      {"/opt/share:/usr/share/", {"/opt/share/cartwhittler/", "/usr/share/cartwhittler/"}},
      // Relative and empty entries are invalid and left out; a repeated one counts once.
      {"rel/share::/a:/a/", {"/a/cartwhittler/"}},
      {"rel", {}},
  };
  for (const auto& [dirs, expected] : cases) {
    ScopedEnv env("XDG_DATA_DIRS", dirs);
    EXPECT_EQ(SystemDataFolders(), expected) << dirs.value_or("(unset)");
  }
}

TEST(DataFolders, UsersFolderThenTheSystemsThenBesideTheProgram) {
  if (kWindows) GTEST_SKIP() << kPosixPaths;
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
  ScopedEnv dirs("XDG_DATA_DIRS", std::nullopt);
  EXPECT_THAT(DataSearchFolders("/opt/cw"),
              ElementsAre("/data/cartwhittler/", "/usr/local/share/cartwhittler/",
                          "/usr/share/cartwhittler/", "/opt/cw/"));
  {
    ScopedEnv only("XDG_DATA_DIRS", "/sys1:/sys2");
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noUser("XDG_DATA_HOME", std::nullopt);
    EXPECT_THAT(DataSearchFolders(""), ElementsAre("/sys1/cartwhittler/", "/sys2/cartwhittler/"));
  }
  // A program run from one of the data folders looks there once, in that folder's place.
  EXPECT_THAT(DataSearchFolders("/usr/share/cartwhittler"),
              ElementsAre("/data/cartwhittler/", "/usr/local/share/cartwhittler/",
                          "/usr/share/cartwhittler/"));
#ifndef _WIN32  // no /proc on Windows
  EXPECT_EQ(ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
#endif

  // Help texts name them one per line, in that order.
  const std::string help = DataFoldersHelpText({"/data/cartwhittler/", "/opt/cw/"});
  EXPECT_TRUE(help.ends_with("\n  /data/cartwhittler/\n  /opt/cw/\n")) << help;
  EXPECT_NE(help.find("XDG_DATA_DIRS"), std::string::npos);
}

TEST(DataFolders, RomListIsTakenFromTheFirstFolderHoldingOne) {
  test::TempDir program;
  test::TempDir data;
  const auto list = [](const std::string& version) {
    const std::string text = "<dat><configuration><datVersion>" + version +
                             "</datVersion></configuration><game><title>T</title></game></dat>";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const std::vector<std::string> folders{data.str(), program.str()};

  RomDatabase db = LoadRomDatabase(folders, "");
  EXPECT_TRUE(db.noListAvailable);
  EXPECT_EQ(RomListMissingText(folders),
            "This build carries no ROM list. Save the ADVANsCEne DS list as " +
                (data / "ADVANsCEne_NDScrc.xml") + " or " + (program / "ADVANsCEne_NDScrc.xml") +
                " and open the list again.");

  test::WriteBytes(program / "ADVANsCEne_NDScrc.xml", list("1"));
  db = LoadRomDatabase(folders, "");
  EXPECT_TRUE(db.fromOverrideFile);
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 1");

  // A list in an earlier folder (the user's) takes the place of one beside the program.
  test::WriteBytes(data / "ADVANsCEne_NDScrc.xml", list("2"));
  EXPECT_EQ(LoadRomDatabase(folders, "").label, "Rom list by ADVANsCEne ver. 2");
}

}  // namespace
}  // namespace cw
