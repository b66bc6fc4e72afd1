// The lists beyond scanning and filtering: an image is listed once, and rows can be taken out.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/run/rom_session.h"
#include "fake_host.h"

namespace cw {
namespace {

std::vector<std::string> Names(const EntryRows& list) {
  std::vector<std::string> names;
  for (const RomFile& e : list) names.push_back(e.FileName);
  return names;
}

using Names_ = std::vector<std::string>;

TEST(RomListEdit, AnImageIsListedOnce) {
  test::FakeHost host;
  RomSession session(host);
  session.AddRom("/roms/a.nds", 1);
  session.AddRom("/roms/./a.nds", 1);  // another spelling of the same path
  session.AddRom("/roms//x/../a.nds", 1);
  session.AddPackedRom("/roms/set.zip", "a.nds", 1, PackTypes::packZIP);
  session.AddPackedRom("/roms/set.zip", "a.nds", 1, PackTypes::packZIP);
  session.AddPackedRom("/roms/set.zip", "b.nds", 1, PackTypes::packZIP);
  session.AddPackedRom("/roms/other.zip", "a.nds", 1, PackTypes::packZIP);
  EXPECT_EQ(Names(session.RomListBackUp()), (Names_{"a.nds", "a.nds", "b.nds", "a.nds"}));
  EXPECT_EQ(session.RomList().size(), 4u);
  session.Clear();
  session.AddRom("/roms/a.nds", 1);
  EXPECT_EQ(session.RomListBackUp().size(), 1u);
}

// A path is keyed in its normal spelling; names that merely begin or end with dots are kept.
TEST(RomListEdit, EntryKeysSpellAPathOneWay) {
  const std::pair<const char*, const char*> cases[] = {
      {"/r/a.nds", "/r/a.nds"},      {"/r//a.nds", "/r/a.nds"},    {"/r/./a.nds", "/r/a.nds"},
      {"/r/x/../a.nds", "/r/a.nds"}, {"/r/x/.", "/r/x/"},          {"/r/x/..", "/r/"},
      {"/r/.a.nds", "/r/.a.nds"},    {"/r/..a.nds", "/r/..a.nds"}, {"/r/.../a.nds", "/r/.../a.nds"},
      {"/r/a.nds.", "/r/a.nds."},
  };
  for (const auto& [path, key] : cases) {
    RomFile e;
    e.FileFullPath = path;
    std::string spelled = key;
#ifdef _WIN32  // keys spell the delimiter as Windows does
    for (char& c : spelled) c = c == '/' ? '\\' : c;
#endif
    EXPECT_EQ(EntryKey(e), spelled) << path;
  }
}

TEST(RomListEdit, RemoveTakesShownRowsOutOfBothLists) {
  test::FakeHost host;
  RomSession session(host);
  for (const char* name : {"a.nds", "b.gba", "c.nds", "d.gba", "e.nds"}) {
    session.AddRom(std::string("/r/") + name, 1);
  }
  session.SetFilterText("nds");          // shows a, c, e
  session.RemoveEntries({2, 0, 2, 99});  // unordered, doubled and out of range rows are fine
  EXPECT_EQ(Names(session.RomList()), (Names_{"c.nds"}));
  EXPECT_EQ(Names(session.RomListBackUp()), (Names_{"b.gba", "c.nds", "d.gba"}));
  EXPECT_EQ(host.rowCount, 1u);
  EXPECT_EQ(host.columnCaption, "Rom File (1)");
  EXPECT_TRUE(host.trimEnabled);

  // The shown rows still lead to their entries: removing again takes the right one.
  session.SetFilterText("");
  session.RemoveEntries({1});
  EXPECT_EQ(Names(session.RomListBackUp()), (Names_{"b.gba", "d.gba"}));
  // A removed image can be listed again.
  session.AddRom("/r/c.nds", 1);
  EXPECT_EQ(Names(session.RomList()), (Names_{"b.gba", "d.gba", "c.nds"}));

  session.RemoveEntries({0, 1, 2});
  EXPECT_TRUE(session.RomListBackUp().empty());
  EXPECT_FALSE(host.trimEnabled);
}

// The list keeps an entry in parts (its folder or archive shared with its neighbours); each row
// comes back whole, as it was added.
TEST(RomListEdit, EntriesComeBackAsTheyWereAdded) {
  test::FakeHost host;
  RomSession session(host);
  session.AddRom("/r/sub/a.nds", 5);
  session.AddRom("/r/sub/b.Gba", 6);
  session.AddPackedRom("/r/set.7z", "c.3dz", 7, PackTypes::pack7Zip, 3, "in/c.3dz");
  session.AddPackedRom("/r/set.zip", "in/d.nds", 8, PackTypes::packZIP, 0, "in/d.nds");
  struct Want {
    RomTypes type;
    const char *typeTag, *folder, *name, *full;
    bool packed;
    PackTypes pack;
    const char *packTag, *archive, *entryPath;
    std::int64_t index, size;
  };
  const Want want[] = {
      {RomTypes::romNDS, "NDS", "/r/sub/", "a.nds", "/r/sub/a.nds", false, PackTypes::packNone, "",
       "", "", -1, 5},
      {RomTypes::romGBA, "GBA", "/r/sub/", "b.Gba", "/r/sub/b.Gba", false, PackTypes::packNone, "",
       "", "", -1, 6},
      {RomTypes::rom3DS, "3DZ", "/r/", "c.3dz", "/r/c.3dz", true, PackTypes::pack7Zip, "7Z",
       "/r/set.7z", "in/c.3dz", 3, 7},
      {RomTypes::romNDS, "NDS", "/r/", "in/d.nds", "/r/in/d.nds", true, PackTypes::packZIP, "ZIP",
       "/r/set.zip", "", 0, 8},
  };
  ASSERT_EQ(session.RomList().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const RomFile e = session.RomList()[i];
    const Want& w = want[i];
    SCOPED_TRACE(w.full);
    EXPECT_EQ(e.RomType, w.type);
    EXPECT_EQ(e.RomTypeStr, w.typeTag);
    EXPECT_EQ(e.FilePath, w.folder);
    EXPECT_EQ(e.FileName, w.name);
    EXPECT_EQ(e.FileFullPath, w.full);
    EXPECT_EQ(e.IsPacked, w.packed);
    EXPECT_EQ(e.PackType, w.pack);
    EXPECT_EQ(e.PackTypeStr, w.packTag);
    EXPECT_EQ(e.PackedFile, w.archive);
    EXPECT_EQ(e.EntryPath, w.entryPath);
    EXPECT_EQ(e.EntryIndex, w.index);
    EXPECT_EQ(e.RomSize, w.size);
    EXPECT_EQ(e.Outcome.Kind, OutcomeKind::None);
    EXPECT_EQ(e.Title, "");
  }
  EXPECT_EQ(session.RowTexts(2), (std::array<std::string, 3>{"(3DZ) ", "7Z: c.3dz", "7 Bytes"}));
  EXPECT_EQ(session.RowTexts(0)[0], "NDS");
  EXPECT_EQ(session.ShownFile(0), "/r/sub/a.nds");
  EXPECT_EQ(session.ShownFile(3), "/r/set.zip");
}

TEST(RomListEdit, NothingIsRemovedWhileBusy) {
  test::FakeHost host;
  RomSession session(host);
  session.AddRom("/r/a.nds", 1);
  session.DisableStuff();
  session.RemoveEntries({0});
  EXPECT_EQ(session.RomListBackUp().size(), 1u);
}

}  // namespace
}  // namespace cw
