#include "core/output_mode.h"

#include <gtest/gtest.h>

#include "core/rom_session.h"
#include "fake_host.h"
#include "temp_dir.h"

namespace cw {
namespace {

TEST(OutputMode, CancelledPickerFallsBackToInPlaceAndKeepsTheFolder) {
  CartwhittlerSettings s;
  s.FolderMode = 2;
  s.WriteFolder = "/somewhere/";
  const OutputFolderChoice c = UseOutputFolder(s, std::nullopt);
  EXPECT_FALSE(c.outputFolderMode);
  EXPECT_EQ(c.message, "");
  EXPECT_EQ(c.statusText, "Output folder: [Use Original rom folder]");
  EXPECT_EQ(s.FolderMode, 1);
  EXPECT_EQ(s.WriteFolder, "/somewhere/");
}

TEST(OutputMode, MissingOrEmptyFolderIsRefusedWithAMessage) {
  test::TempDir dir;
  for (const std::string& picked : {dir / "gone", std::string()}) {
    CartwhittlerSettings s;
    s.FolderMode = 2;
    const OutputFolderChoice c = UseOutputFolder(s, picked);
    EXPECT_FALSE(c.outputFolderMode) << picked;
    EXPECT_EQ(c.message, "Folder doesn't exist");
    EXPECT_EQ(c.statusText, "Output folder: [Use Original rom folder]");
    EXPECT_EQ(s.FolderMode, 1);
    EXPECT_EQ(s.WriteFolder, picked) << "the picked text is kept";
  }
}

TEST(OutputMode, ChosenFolderGetsOneTrailingDelimiter) {
  test::TempDir dir;
  const std::string plain = dir.path().string();
  const struct {
    std::string picked, stored;
  } cases[] = {{plain, plain + "/"}, {plain + "/", plain + "/"}, {"/", "/"}};
  for (const auto& c : cases) {
    CartwhittlerSettings s;
    const OutputFolderChoice choice = UseOutputFolder(s, c.picked);
    EXPECT_TRUE(choice.outputFolderMode) << c.picked;
    EXPECT_EQ(choice.message, "");
    EXPECT_EQ(s.FolderMode, 2);
    EXPECT_EQ(s.WriteFolder, c.stored);
    EXPECT_EQ(choice.statusText, "Output folder: " + c.stored);
  }
}

TEST(OutputMode, InPlaceModeKeepsTheOutputFolderForTheNextPicker) {
  CartwhittlerSettings s;
  s.FolderMode = 2;
  s.WriteFolder = "/out/";
  EXPECT_EQ(UseOriginalRomFolder(s), "Output folder: [Use Original rom folder]");
  EXPECT_EQ(s.FolderMode, 1);
  EXPECT_EQ(s.WriteFolder, "/out/");
}

TEST(OutputMode, StatusTextAtStartFollowsTheStoredMode) {
  test::TempDir dir;
  test::FakeHost host;
  RomSession session(host);
  CartwhittlerSettings& s = session.AppSettings();
  EXPECT_EQ(OutputFolderStatusText(s), "Output folder: [Use Original rom folder]");
  s.FolderMode = 2;
  s.WriteFolder = dir.str();
  EXPECT_EQ(OutputFolderStatusText(s), "Output folder: " + dir.str());
  s.WriteFolder = dir / "deleted/";
  EXPECT_EQ(OutputFolderStatusText(s), "Output folder: [Not Set]");
  EXPECT_EQ(s.FolderMode, 2);
}

}  // namespace
}  // namespace cw
