/*
 * Checks how the choice between cutting images in place and writing to an output folder is made,
 * stored in the settings and shown as status text. The folder functions change the settings they
 * are given and return the text to show, so each test looks at both the result and the settings
 * afterwards. The last test carries the stored choice through a real session: it asks whether an
 * image would be cut in place, runs the trim and compares the answer with the size of the source
 * file.
 */
#include "core/run/output_mode.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/text_util.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

TEST(OutputMode, CancelledPickerFallsBackToInPlaceAndKeepsTheFolder) {
  CartwhittlerSettings s;
  s.FolderMode = FolderMode::OutputFolder;
  s.WriteFolder = "/somewhere/";
  // nullopt stands for a cancelled picker and gives no message, whereas an empty string counts as
  // a picked folder that does not exist and is refused with one.
  const OutputFolderChoice c = UseOutputFolder(s, std::nullopt);
  EXPECT_FALSE(c.outputFolderMode);
  EXPECT_EQ(c.message.English(), "");
  EXPECT_EQ(c.statusText.English(), "Output folder: [Use Original rom folder]");
  EXPECT_EQ(s.FolderMode, FolderMode::InPlace);
  EXPECT_EQ(s.WriteFolder, "/somewhere/");
}

TEST(OutputMode, MissingOrEmptyFolderIsRefusedWithAMessage) {
  test::TempDir dir;
  for (const std::string& picked : {dir / "gone", std::string()}) {
    CartwhittlerSettings s;
    s.FolderMode = FolderMode::OutputFolder;
    const OutputFolderChoice c = UseOutputFolder(s, picked);
    EXPECT_FALSE(c.outputFolderMode) << picked;
    EXPECT_EQ(c.message.English(), "Folder doesn't exist");
    EXPECT_EQ(c.statusText.English(), "Output folder: [Use Original rom folder]");
    // The refused path stays in WriteFolder, so it is the mode that has to fall back.
    EXPECT_EQ(s.FolderMode, FolderMode::InPlace);
    EXPECT_EQ(s.WriteFolder, picked) << "the picked text is kept";
  }
}

TEST(OutputMode, ChosenFolderGetsOneTrailingDelimiter) {
  test::TempDir dir;
  const std::string plain = dir.path().string();
  const struct {
    // A delimiter is added only where none ends the path: "/" must not become "//", and a picked
    // trailing "/" is kept as typed.
    std::string picked, stored;
  } cases[] = {{plain, plain + kPathDelimiter}, {plain + "/", plain + "/"}, {"/", "/"}};
  for (const auto& c : cases) {
    CartwhittlerSettings s;
    const OutputFolderChoice choice = UseOutputFolder(s, c.picked);
    EXPECT_TRUE(choice.outputFolderMode) << c.picked;
    EXPECT_EQ(choice.message.English(), "");
    EXPECT_EQ(s.FolderMode, FolderMode::OutputFolder);
    EXPECT_EQ(s.WriteFolder, c.stored);
    EXPECT_EQ(choice.statusText.English(), "Output folder: " + c.stored);
  }
}

TEST(OutputMode, InPlaceModeKeepsTheOutputFolderForTheNextPicker) {
  CartwhittlerSettings s;
  s.FolderMode = FolderMode::OutputFolder;
  s.WriteFolder = "/out/";
  EXPECT_EQ(UseOriginalRomFolder(s).English(), "Output folder: [Use Original rom folder]");
  EXPECT_EQ(s.FolderMode, FolderMode::InPlace);
  EXPECT_EQ(s.WriteFolder, "/out/");
}

TEST(OutputMode, StatusTextAtStartFollowsTheStoredMode) {
  test::TempDir dir;
  test::FakeHost host;
  RomSession session(host);
  CartwhittlerSettings& s = session.AppSettings();
  // A new session starts in in-place mode.
  EXPECT_EQ(OutputFolderStatusText(s).English(), "Output folder: [Use Original rom folder]");
  s.FolderMode = FolderMode::OutputFolder;
  s.WriteFolder = dir.str();
  EXPECT_EQ(OutputFolderStatusText(s).English(), "Output folder: " + dir.str());
  s.WriteFolder = dir / "deleted/";
  EXPECT_EQ(OutputFolderStatusText(s).English(), "Output folder: [Not Set]");
  // Asking for the text changes nothing: a vanished folder shows as not set, but the stored mode
  // stays.
  EXPECT_EQ(s.FolderMode, FolderMode::OutputFolder);
}

struct InPlaceCase {
  const char* what;
  FolderMode folderMode;
  const char* writeFolder;  // relative to the test's folder
  bool skipExisting;
  bool inPlace;  // the user's image is cut, not copied
};

// The window asks before a cut in place by the rule the run follows: an output folder that is the
// image's own folder, by whatever name, cuts the image itself.
TEST(OutputMode, CutInPlaceIsDecidedByFolderIdentityForTheRunAndTheQuestion) {
  const InPlaceCase cases[] = {
      {"in-place mode", FolderMode::InPlace, "out", false, true},
      {"another output folder", FolderMode::OutputFolder, "out", false, false},
      {"the source folder", FolderMode::OutputFolder, "src", false, true},
      {"the source folder through a link", FolderMode::OutputFolder, "link", false, true},
      {"the source folder spelled with ..", FolderMode::OutputFolder, "src/../src", false, true},
      {"the source folder, existing results skipped", FolderMode::OutputFolder, "src", true, false},
      {"no output folder set", FolderMode::OutputFolder, "", false, false},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::filesystem::create_directory(dir / "src");
    std::filesystem::create_directory(dir / "out");
    CW_MAKE_LINK_OR_SKIP(std::filesystem::create_directory_symlink(dir / "src", dir / "link"));
    // 4096 bytes of which the first 100 are data, so a cut leaves exactly 100.
    test::WriteGba(dir / "src/a.gba", 4096, 100);
    test::FakeHost host;
    RomSession session(host);
    session.AddRom(dir / "src/a.gba", 4096);
    // No such archive is written to disk. The entry serves only the question below and is removed
    // before the run would need the file.
    session.AddPackedRom(dir / "src/set.zip", "b.gba", 4096, PackTypes::packZIP);
    CartwhittlerSettings& s = session.AppSettings();
    s.FolderMode = c.folderMode;
    // An empty name has to stay an empty setting; joined to dir it would name the test's own
    // folder and no longer mean "not set".
    s.WriteFolder = *c.writeFolder != 0 ? dir / c.writeFolder : std::string();
    s.SkipExistingRomss = c.skipExisting;

    EXPECT_EQ(session.CutsOwnImageInPlace(0), c.inPlace);
    // An archive entry is never the user's image: what is cut is an unpacked copy.
    EXPECT_FALSE(session.CutsOwnImageInPlace(1));
    session.RemoveEntries({1});
    session.TrimRun();
    // The source's size shows what the run really did: 100 when the image itself was cut, 4096
    // when a copy was written or the entry was left alone. With existing results skipped, the
    // source folder already holds a file of the result's name, the image itself, so it stays
    // whole.
    EXPECT_EQ(std::filesystem::file_size(dir / "src/a.gba"), c.inPlace ? 100u : 4096u);
  }
}

}  // namespace
}  // namespace cw
