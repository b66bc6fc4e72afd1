// Names and paths as each system spells them: the names Windows refuses to write, and the path
// helpers with '\', drive letters and network shares. Runs on every system; where the answer
// differs, each system's own is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/text_util.h"
#include "core/entries/archive_handler.h"
#include "core/platform/file_io.h"
#include "core/platform/paths.h"

namespace cw {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(PlatformNames, WindowsRefusesDevicesReservedCharactersAndTrailingDotsOrSpaces) {
  const char* refused[] = {
      "CON",       "con.nds",  "Aux.tar.gz", "NUL",       "prn.txt",     "COM1",     "com9.zip",
      "LPT1",      "lpt5.nds", "CONIN$",     "CON .nds",  "COM\xC2\xB9", "a:b",      "a<b",
      "a>b",       "a\"b",     "a|b",        "a?b",       "a*b",         "a\\b",     "a/b",
      "tab\there", "bell\x07", "game.nds.",  "game.nds ", "...",         "trailing "};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WindowsNameProblem(name).empty());
    // Only Windows refuses them; here the system answers for itself.
    EXPECT_EQ(NameProblem(name).empty(), !kWindows);
  }
  const char* taken[] = {"CONSOLE.nds", "COM0",      "COM10",     "LPT",       "NULL.gba",
                         "game.nds",    ".hidden",   "a.b.c",     "x CON.nds", "\xE6\x97\xA5.nds",
                         "COM1x.nds",   "name.ext~", "#1 [b].nds"};
  for (const char* name : taken) {
    SCOPED_TRACE(name);
    EXPECT_EQ(WindowsNameProblem(name), "");
    EXPECT_EQ(NameProblem(name), "");
  }
  // The reason names what is wrong.
  EXPECT_EQ(WindowsNameProblem("con.nds"), "Windows keeps the name \"con\" for a device");
  EXPECT_EQ(WindowsNameProblem("a:b.nds"), "Windows does not allow the character : in a name");
  EXPECT_EQ(WindowsNameProblem("a."),
            "Windows does not allow a name that ends with a dot or a space");
}

TEST(PlatformNames, AnArchiveEntryThatWindowsWouldRefuseIsNotUnpackedThere) {
  for (const char* name : {"CON.nds", "folder/aux.gba", "dir./game.nds", "game.nds "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsSafeEntryName(name), !kWindows);
    EXPECT_EQ(EntryNameProblem(name).empty(), !kWindows);
  }
  // "." parts name no file of their own; ".." is refused everywhere, with no system's reason.
  for (const char* name : {"folder/game.nds", "./roms/a.gba", "roms/./a.gba"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsSafeEntryName(name));
    EXPECT_EQ(EntryNameProblem(name), "");
  }
  EXPECT_FALSE(IsSafeEntryName("../a.gba"));
  EXPECT_EQ(EntryNameProblem("../a.gba"), "");
  if (kWindows) {
    EXPECT_EQ(EntryNameProblem("ok/nul.txt/x.nds"), "Windows keeps the name \"nul\" for a device");
  }
}

TEST(PlatformNames, PathHelpersTakeEachSystemsDelimiters) {
  struct Case {
    const char* path;
    const char* name;  // on Windows
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\roms\\game.nds", "game.nds", "C:\\roms\\"},
      {"C:/roms/game.nds", "game.nds", "C:/roms/"},
      {"\\\\server\\share\\dir\\x.gba", "x.gba", "\\\\server\\share\\dir\\"},
      {"rel\\a.b\\file", "file", "rel\\a.b\\"},
      {"mixed/dir\\file.3ds", "file.3ds", "mixed/dir\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    if (kWindows) {
      EXPECT_EQ(ExtractFileName(path), c.name);
      EXPECT_EQ(ExtractFilePath(path), c.folder);
    } else {
      // '\' is a character of a name here.
      const std::size_t slash = path.rfind('/');
      EXPECT_EQ(ExtractFileName(path), slash == std::string::npos ? path : path.substr(slash + 1));
    }
  }
  // A dot in a folder's name is no extension.
  EXPECT_EQ(ExtractFileExt("a.b/file"), "");
  EXPECT_EQ(ExtractFileExt("a.b\\file"), kWindows ? "" : ".b\\file");
  EXPECT_EQ(ExtractFileExt("dir/file.NDS"), ".NDS");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\roms"), kWindows ? "C:\\roms\\" : "C:\\roms/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\roms\\"), kWindows ? "C:\\roms\\" : "C:\\roms\\/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/roms/"), "/roms/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), std::string(1, kPathDelimiter));
}

TEST(PlatformNames, AbsolutePathsAreDriveRootsAndSharesOnWindows) {
  struct Case {
    const char* path;
    bool windows;
    bool posix;
  };
  const Case cases[] = {
      {"/usr/share", false, true},        {"C:\\roms", true, false},     {"c:/roms", true, false},
      {"\\\\srv\\share\\x", true, false}, {"//srv/share/x", true, true}, {"C:roms", false, false},
      {"\\roms", false, false},           {"roms\\x", false, false},     {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsAbsolutePath(c.path), kWindows ? c.windows : c.posix);
  }
}

// A folder of our own under the temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() : path_(MakeTempFolder(TempFolder(), "cwnames-")) {}
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FsPath(path_), ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(PlatformNames, OnePlaceHasOneKeyHoweverItsPathIsSpelt) {
  const ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string d(1, kPathDelimiter);
  const std::string sub = folder.path() + d + "sub";
  ASSERT_EQ(MakeFolder(sub), 0);
  // One place, spelt with ".." and "." parts and a doubled delimiter; on Windows also with '/'.
  const std::string key = PlaceKey(sub + d + "new" + d + "game.nds");
  EXPECT_EQ(PlaceKey(sub + d + "x" + d + ".." + d + "new" + d + "game.nds"), key);
  EXPECT_EQ(PlaceKey(folder.path() + d + "." + d + "sub" + d + d + "new" + d + "game.nds"), key);
  if (kWindows) {
    EXPECT_EQ(PlaceKey(folder.path() + "/sub/new/game.nds"), key);
  }
  EXPECT_NE(PlaceKey(sub + d + "new" + d + "other.nds"), key);
  // Keys from a kept folder's key are the same, folder after folder, existing or not.
  PlaceKeys places;
  for (const std::string& path :
       {sub + d + "a.nds", sub + d + "b.nds", sub + d + "new" + d + "game.nds", sub + d + "c.nds",
        sub + d + "x" + d + ".." + d + "new" + d + "game.nds", folder.path() + d + "top.nds",
        sub + d + "." + d + "d.nds"}) {
    EXPECT_EQ(places.Of(path), PlaceKey(path)) << path;
  }
  // AbsolutePath leaves an absolute path alone and gives one for a relative one.
  EXPECT_EQ(AbsolutePath(sub), sub);
  EXPECT_TRUE(IsAbsolutePath(AbsolutePath("relative.nds")));
}

}  // namespace
}  // namespace cw
