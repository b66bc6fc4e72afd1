// The Win32 side of the platform layer where Windows differs from POSIX systems: files other
// programs hold open, mandatory locks, long paths, names in any script and folder locks.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/platform/find_files.h"
#include "core/platform/paths.h"

namespace cw {
namespace {

// The tests run in a fresh temporary folder that SetUp makes and TearDown removes. Files are
// written and read back through the platform layer itself, and one direct CreateFileW call plays
// the other program, which is what Wide is for. Failures are compared either as returned codes or
// as the message of a caught system_error.
std::wstring Wide(const std::string& utf8) {
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  // The prefix lifts the usual path length limit but also turns off path clean-up, so the input
  // must be absolute, with backslashes and no "." parts.
  return L"\\\\?\\" + out;
}

// Goes through a TempFile, so a target that cannot be replaced makes this throw; the held-file
// test counts on that.
void Put(const std::string& path, const std::string& text) {
  TempFile t(path);
  t.file().WriteAll(text.data(), text.size());
  t.Commit();
}

std::string Read(const std::string& path) {
  const File f = File::OpenRead(path);
  std::string text(static_cast<std::size_t>(f.Size()), '\0');
  // Cuts the string to what was really read, so a short read shows up as missing text and not as
  // trailing zero bytes.
  text.resize(f.ReadAt(0, text.data(), text.size()));
  return text;
}

// The error text of what `run` throws; empty when it throws nothing.
template <typename Run>
std::string ErrorOf(Run run) {
  // Other exception types pass through and fail the test.
  try {
    run();
  } catch (const std::system_error& e) {
    return e.code().message();
  }
  return {};
}

class Win32Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = MakeTempFolder(TempFolder(), "cwwin-");
    // A fatal failure here makes GoogleTest skip the test body, so no path is built on an empty
    // base.
    ASSERT_FALSE(base_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(FsPath(base_), ec);
  }
  std::string At(const std::string& name) const { return base_ + "\\" + name; }

  std::string base_;
};

TEST_F(Win32Platform, AFileAnotherProgramHoldsIsInUseAndNeverHalfWritten) {
  const std::string path = At("held.nds");
  Put(path, "original");
  // Another program's way of opening: no sharing at all.
  const HANDLE other =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOf([&] { File::OpenWrite(path); }), "The file is in use by another program");
  EXPECT_EQ(ErrorOf([&] { Put(path, "replacement"); }), "The file is in use by another program");
  ::CloseHandle(other);
  // Must follow CloseHandle: a share mode of 0 shuts out readers too.
  EXPECT_EQ(Read(path), "original");
  // No temporary file stays behind.
  EXPECT_EQ(ListFolder(base_), std::vector<std::string>{"held.nds"});
}

TEST_F(Win32Platform, ALockKeepsOtherRunsOutButNotReadersOrWriters) {
  const std::string path = At("image.nds");
  Put(path, "0123456789");
  FileLock first;
  // Two lock objects in one process stand for two runs, so the lock must exclude by object and not
  // by process.
  FileLock second;
  ASSERT_EQ(first.TryLock(path), FileLock::Result::Locked);
  EXPECT_EQ(second.TryLock(path), FileLock::Result::InUse);
  // Windows locks are mandatory: the lock's byte lies beyond any data.
  EXPECT_EQ(Read(path), "0123456789");
  const File w = File::OpenWrite(path);
  w.WriteAt(0, "A", 1);
  // The lock is still held here: "A123456789" is cut to "A123" under it.
  w.Truncate(4);
  EXPECT_EQ(Read(path), "A123");
  first.Unlock();
  EXPECT_EQ(second.TryLock(path), FileLock::Result::Locked);
}

TEST_F(Win32Platform, AScratchFolderInUseIsLockedAndLeftByTheCleanUp) {
  EntryScratch scratch;
  ASSERT_TRUE(scratch.Make());
  // folder() ends in a separator, as the Put below relies on; the lock is tried on the path
  // without it.
  const std::string folder = scratch.folder().substr(0, scratch.folder().size() - 1);
  FileLock other;
  EXPECT_EQ(other.TryLock(folder), FileLock::Result::InUse);
  Put(scratch.folder() + "image.nds", "x");
  RemoveStaleScratchFolders(TempFolder());
  EXPECT_TRUE(DirectoryExistsQuiet(folder));
  // One that a killed run left goes.
  const std::string stale = MakeTempFolder(TempFolder(), kScratchFolderPrefix);
  // This folder has the prefix and the mark, but nobody holds a lock on it, unlike the scratch
  // folder above.
  ASSERT_TRUE(MarkScratchFolder(stale));
  Put(stale + "\\image.nds", "x");
  RemoveStaleScratchFolders(TempFolder());
  EXPECT_FALSE(DirectoryExistsQuiet(stale));
}

TEST_F(Win32Platform, LongPathsAndNamesInAnyScriptAreWalkedReadAndCopied) {
  std::string deep = At("\xE6\x97\xA5\xE6\x9C\xAC");  // "日本"
  ASSERT_EQ(MakeFolder(deep), 0);
  for (int i = 0; i < 10; ++i) {
    deep += "\\" + std::string(30, static_cast<char>('a' + i));
    ASSERT_EQ(MakeFolder(deep), 0);
  }
  // Ten levels of 31 characters add 310, well past the classic 260 limit.
  ASSERT_GT(deep.size(), 300u);
  const std::string image = deep + "\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.nds";  // "ゲーム.nds"
  Put(image, "12345");
  EXPECT_EQ(FileSizeOrZero(image), 5);
  CopyWholeFile(image, deep + "\\copy.nds");
  EXPECT_EQ(Read(deep + "\\copy.nds"), "12345");
  EXPECT_EQ(ErrorOf([&] { CopyWholeFile(image, deep + "\\copy.nds"); }), "File exists");

  std::vector<std::string> list;
  std::vector<std::int64_t> sizes;
  bool stop = false;
  FindFilesOptions options;
  options.extensions = ".nds";
  FindFiles(list, base_, options, sizes, stop, nullptr);
  // "copy.nds" comes first because 'c' is 0x63 and the other name starts with byte 0xE3.
  EXPECT_EQ(list, (std::vector<std::string>{deep + "\\copy.nds", image}));
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{5, 5}));
}

TEST_F(Win32Platform, OneFileHasOneIdentityUnderEverySpelling) {
  const std::string path = At("a.nds");
  Put(path, "x");
  const std::optional<PathInfo> info = StatPath(path);
  ASSERT_TRUE(info);
  EXPECT_NE(info->identity.idLow | info->identity.idHigh, 0u);
  EXPECT_TRUE(info->ownedByUser);
  EXPECT_TRUE(SameFileIdentity(path, base_ + "/./a.nds"));
  EXPECT_TRUE(SameFileIdentity(path, "\\\\?\\" + path));
  EXPECT_TRUE(DirectoryExistsQuiet(base_ + "\\"));
  Put(At("b.nds"), "y");
  // The refused rename must leave b.nds in place, since the next line moves it.
  EXPECT_EQ(RenameNoReplace(At("b.nds"), path), EEXIST);
  EXPECT_EQ(RenameReplace(At("b.nds"), path), 0);
  EXPECT_EQ(Read(path), "y");
}

}  // namespace
}  // namespace cw
