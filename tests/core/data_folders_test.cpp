// Where files placed by the user are looked up: beside the program, then in the XDG data folder.
#include "core/data_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/rom_db.h"
#include "temp_dir.h"

namespace cw {
namespace {

using ::testing::ElementsAre;

// Sets or unsets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolders, UserDataFolderFollowsTheXdgRules) {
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

TEST(DataFolders, ProgramFolderFirstThenTheUsersFolder) {
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
  EXPECT_THAT(DataSearchFolders("/opt/cw"), ElementsAre("/opt/cw/", "/data/cartwhittler/"));
  EXPECT_THAT(DataSearchFolders(""), ElementsAre("/data/cartwhittler/"));
  // A program run from the data folder itself looks there once.
  EXPECT_THAT(DataSearchFolders("/data/cartwhittler"), ElementsAre("/data/cartwhittler/"));
  EXPECT_EQ(ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

TEST(DataFolders, RomListIsTakenFromTheFirstFolderHoldingOne) {
  test::TempDir program;
  test::TempDir data;
  const auto list = [](const std::string& version) {
    const std::string text = "<dat><configuration><datVersion>" + version +
                             "</datVersion></configuration><game><title>T</title></game></dat>";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const std::vector<std::string> folders{program.str(), data.str()};

  RomDatabase db = LoadRomDatabase(folders, "");
  EXPECT_TRUE(db.noListAvailable);
  EXPECT_EQ(RomListMissingText(folders),
            "This build carries no ROM list. Save the ADVANsCEne DS list as " +
                (program / "ADVANsCEne_NDScrc.xml") + " or " + (data / "ADVANsCEne_NDScrc.xml") +
                " and open the list again.");

  test::WriteBytes(data / "ADVANsCEne_NDScrc.xml", list("2"));
  db = LoadRomDatabase(folders, "");
  EXPECT_TRUE(db.fromOverrideFile);
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 2");

  test::WriteBytes(program / "ADVANsCEne_NDScrc.xml", list("1"));
  EXPECT_EQ(LoadRomDatabase(folders, "").label, "Rom list by ADVANsCEne ver. 1");
}

}  // namespace
}  // namespace cw
