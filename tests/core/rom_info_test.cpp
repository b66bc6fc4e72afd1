/*
 * Checks whether asking for information on a list row shows the image, refuses, or does nothing.
 * One real file is listed beside other types, an archive and missing files, and each row is tried
 * in turn.
 */
#include "core/entries/rom_info.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace cw {
namespace {

RomFile Entry(RomTypes type, const std::string& path, bool packed = false) {
  RomFile e;
  e.RomType = type;
  e.FileFullPath = path;
  e.IsPacked = packed;
  if (packed) e.PackType = PackTypes::packZIP;
  return e;
}

TEST(RomInfoFor, ShowsOnlyAPlainDsImageThatIsStillThere) {
  test::TempDir dir;
  const std::string nds = dir / "a.nds";
  test::WriteBytes(nds, std::vector<std::uint8_t>(512, 0));
  // Only a.nds exists on disk. Rows 1 to 3 are refused although their files are missing too, so
  // type and packing decide before existence does.
  const std::vector<RomFile> list = {
      Entry(RomTypes::romNDS, nds),
      Entry(RomTypes::romGBA, dir / "b.gba"),
      Entry(RomTypes::rom3DS, dir / "c.3ds"),
      Entry(RomTypes::romNDS, dir / "d.zip", true),
      Entry(RomTypes::romNDS, dir / "gone.nds"),
      Entry(RomTypes::romNDS, dir / "no-folder/e.nds"),
  };
  using A = RomInfoRequest::Action;
  struct Case {
    std::optional<std::size_t> row;
    A action;
  };
  // Row 6 is one past the end and counts as no row.
  const Case cases[] = {
      {std::nullopt, A::kNothing},
      {0, A::kShow},
      {1, A::kRefuse},
      {2, A::kRefuse},
      {3, A::kRefuse},
      {4, A::kNothing},
      {5, A::kNothing},
      {6, A::kNothing},
  };
  for (const Case& c : cases) {
    const RomInfoRequest r = RomInfoFor(list, c.row);
    EXPECT_EQ(r.action, c.action) << (c.row ? int(*c.row) : -1);
    EXPECT_EQ(r.path, c.action == A::kShow ? nds : "");
  }
  EXPECT_EQ(RomInfoFor({}, 0).action, A::kNothing);
}

}  // namespace
}  // namespace cw
