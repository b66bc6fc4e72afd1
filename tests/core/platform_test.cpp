// The platform layer's own promises, which the rest of the program builds on: what a path is,
// how a file is written at an offset, locked and named, and how a stop request arrives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "core/platform/console.h"
#include "core/platform/file_io.h"
#ifndef _WIN32
#include "core/platform/late_library.h"
#endif
#include "core/platform/paths.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// Returns a file's whole content, sized from the open handle; an empty file gives an empty string.
std::string Read(const std::string& path) {
  const File f = File::OpenRead(path);
  std::string text(static_cast<std::size_t>(f.Size()), '\0');
  f.ReadAt(0, text.data(), text.size());
  return text;
}

TEST(Platform, StatPathTellsKindsWithAndWithoutFollowingLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  test::TempDir dir;
  test::WriteBytes(dir / "file", {1, 2, 3});
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link");
  fs::create_symlink(dir / "gone", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool follow;
    std::optional<PathKind> kind;  // nothing: the status cannot be read
    int error;
  };
  // The dangling link shows the difference following makes: the link itself can be described, but
  // its target gives ENOENT. "file/below" gives ENOTDIR because a plain file stands where a folder
  // is needed.
  const Case cases[] = {
      {"file", true, PathKind::File, 0},           {"folder", true, PathKind::Folder, 0},
      {"link", true, PathKind::File, 0},           {"link", false, PathKind::Link, 0},
      {"dangling", false, PathKind::Link, 0},      {"dangling", true, std::nullopt, ENOENT},
      {"fifo", true, PathKind::Other, 0},          {"missing", true, std::nullopt, ENOENT},
      {"file/below", true, std::nullopt, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.follow ? " followed" : " not followed"));
    int error = 0;
    const std::optional<PathInfo> info = StatPath(dir / c.name, c.follow, &error);
    // An assertion, not an expectation, because the branch below dereferences c.kind and may do so
    // only when both sides have a value.
    ASSERT_EQ(info.has_value(), c.kind.has_value());
    if (info) {
      EXPECT_EQ(info->kind, *c.kind);
      EXPECT_TRUE(info->ownedByUser);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
  // Links are followed by default: 3 is the size of the target, not the length of the path stored
  // in the link.
  EXPECT_EQ(StatPath(dir / "link")->size, 3);
#endif
}

TEST(Platform, IdentityFollowsTheFileNotTheName) {
  test::TempDir dir;
  test::WriteBytes(dir / "a", {1});
  test::WriteBytes(dir / "copy", {1});
  // A hard link is a second name for one file and must share its identity; the copy has equal
  // bytes but is another file.
  fs::create_hard_link(dir / "a", dir / "second name");
  const FileIdentity a = StatPath(dir / "a")->identity;
  EXPECT_EQ(StatPath(dir / "second name")->identity, a);
  EXPECT_NE(StatPath(dir / "copy")->identity, a);
  // An open handle and a path must give the same identity for one file.
  EXPECT_EQ(File::OpenRead(dir / "a").Identity(), a);
  EXPECT_NE(a.idLow, 0u);
  EXPECT_EQ((FileIdentity{7, 0, 42}).Text(), "7:42");
  // The middle number is written, with a dot after it, only when it is not zero.
  EXPECT_EQ((FileIdentity{7, 1, 42}).Text(), "7:1.42");
}

TEST(Platform, WriteAtLeavesThePositionAndTimesAndRightsAreSet) {
  test::TempDir dir;
  test::WriteBytes(dir / "f", {});
  {
    const File f = File::OpenWrite(dir / "f");
    // Writing at 4 in an empty file leaves a gap at 0 to 3, which WriteAll then fills. Had WriteAt
    // moved the position, "head" would land after "tail".
    f.WriteAt(4, "tail", 4);
    f.WriteAll("head", 4);  // at the start: WriteAt did not move the position
    // Set after the writes, since a later write would stamp the file with the current time. The
    // seconds and nanoseconds add up to the single count read back below.
    EXPECT_TRUE(f.SetModifiedTime(1'000'000'000, 123'456'789));
    EXPECT_TRUE(f.SetReadOnly());
  }
  EXPECT_EQ(Read(dir / "f"), "headtail");
#ifdef _WIN32  // file times count 100 ns there
  EXPECT_EQ(StatPath(dir / "f")->modifiedNs, 1'000'000'000'123'456'700);
#else
  EXPECT_EQ(StatPath(dir / "f")->modifiedNs, 1'000'000'000'123'456'789);
#endif
  // The mask drops bits outside the rwx sets; what remains must be read permission for all three
  // classes and no write bit.
  EXPECT_EQ(fs::status(dir / "f").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST(Platform, TryOpenModes) {
  test::TempDir dir;
  test::WriteBytes(dir / "file", {1});
  CW_MAKE_LINK_OR_SKIP(fs::create_symlink(dir / "file", dir / "link"));
  struct Case {
    const char* name;
    File::Mode mode;
    bool follow;
    int error;  // 0: opens
  };
  // Without following, a link is refused with ELOOP instead of opening its target. The empty name
  // stands for the test folder itself, and CreatePrivate refuses a name that is already taken.
  const Case cases[] = {
      {"link", File::Mode::Read, true, 0},
      {"link", File::Mode::Read, false, ELOOP},
      {"link", File::Mode::ReadWrite, false, ELOOP},
      {"file", File::Mode::Folder, true, ENOTDIR},
      {"", File::Mode::Folder, true, 0},
      {"file", File::Mode::CreatePrivate, false, EEXIST},
      {"missing", File::Mode::Read, true, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1, so the cases that expect 0 also prove that TryOpen sets the error on success.
    int error = -1;
    const File f = File::TryOpen(dir / c.name, c.mode, c.follow, error);
    EXPECT_EQ(f.IsOpen(), c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  int error = 0;
  const File made = File::TryOpen(dir / "new", File::Mode::CreatePrivate, false, error);
  ASSERT_TRUE(made.IsOpen());
#ifndef _WIN32  // Windows files have no owner-only permission bits
  EXPECT_EQ(fs::status(dir / "new").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(Platform, ALockIsHeldUntilItsFileCloses) {
  test::TempDir dir;
  test::WriteBytes(dir / "f", {1});
  File first = File::OpenRead(dir / "f");
  // Both handles belong to this one process, so the lock has to go with the open file; a lock
  // owned by the process would not conflict here.
  const File second = File::OpenRead(dir / "f");
  EXPECT_EQ(first.TryLock(), File::LockResult::Locked);
  EXPECT_EQ(second.TryLock(), File::LockResult::InUse);
  first.Close();
  EXPECT_EQ(second.TryLock(), File::LockResult::Locked);
}

TEST(Platform, RenamesRemovesAndFolders) {
  test::TempDir dir;
  test::WriteBytes(dir / "a", {'a'});
  test::WriteBytes(dir / "b", {'b'});
  test::WriteBytes(dir / "c", {'c'});
  // A refused rename must leave both files as they were, which the next two reads confirm.
  EXPECT_EQ(RenameNoReplace(dir / "a", dir / "b"), EEXIST);
  EXPECT_EQ(Read(dir / "a"), "a");
  EXPECT_EQ(Read(dir / "b"), "b");
  EXPECT_EQ(RenameReplace(dir / "a", dir / "b"), 0);
  EXPECT_EQ(Read(dir / "b"), "a");
  EXPECT_EQ(RenameNoReplace(dir / "c", dir / "d"), 0);

  EXPECT_EQ(MakeFolder(dir / "sub"), 0);
  EXPECT_EQ(MakeFolder(dir / "sub"), EEXIST);
  test::WriteBytes(dir / "sub/x", {});
  // Only an empty folder can be removed, so x has to go first.
  EXPECT_EQ(RemoveFolder(dir / "sub"), ENOTEMPTY);
  // Entries come back as bare names, without the folder's path and without "." or "..".
  EXPECT_THAT(*ListFolder(dir / "sub"), UnorderedElementsAre("x"));
  EXPECT_EQ(RemoveFile(dir / "sub/x"), 0);
  EXPECT_EQ(RemoveFile(dir / "sub/x"), ENOENT);
  EXPECT_EQ(RemoveFolder(dir / "sub"), 0);
  EXPECT_THAT(*ListFolder(dir.path().string()), UnorderedElementsAre("b", "d"));
  // A folder that cannot be listed gives no value, which keeps it apart from an empty one.
  EXPECT_FALSE(ListFolder(dir / "sub").has_value());
  EXPECT_NO_THROW(SyncFolder(dir.path().string()));
  // Unlike the calls above, which return an error number, SyncFolder reports failure by throwing.
  EXPECT_THROW(SyncFolder(dir / "gone"), std::system_error);
}

TEST(Platform, TemporaryFoldersArePrivateAndNew) {
  test::TempDir dir;
  const std::string a = MakeTempFolder(dir.path().string(), "pre-");
  const std::string b = MakeTempFolder(dir.str(), "pre-");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).parent_path(), dir.path());
  // Six characters follow the prefix and make each name new.
  EXPECT_THAT(fs::path(a).filename().string(), ::testing::MatchesRegex("pre-......"));
#ifndef _WIN32  // Windows folders have no owner-only permission bits
  EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  // Failure is an empty string, not an exception, so callers have to test for it.
  EXPECT_EQ(MakeTempFolder(dir / "missing", "pre-"), "");
  EXPECT_FALSE(TempFolder().empty());
}

TEST(Platform, AFileIsNoTerminal) {
  std::FILE* f = std::tmpfile();
  EXPECT_FALSE(IsTerminal(f));
  EXPECT_EQ(TerminalWidth(f), 0);
  std::fclose(f);
}

TEST(Platform, AStopRequestRaisesTheFlagAndWakesAnEventLoop) {
#ifdef _WIN32
  GTEST_SKIP() << "a stop request comes from a console event on Windows, which needs a console "
                  "shared with the test";
#else
  // The flag is shared by the whole program, so one raised earlier would spoil the first check.
  StopRequests::Clear();
  {
    // The inner block ends this object's life before the checks on the restored handling.
    const StopRequests requests;
    EXPECT_FALSE(StopRequests::Raised());
    ASSERT_GE(requests.WakeHandle(), 0);
    // raise returns only after the handler has run in this thread, so the flag can be read at once
    // without waiting.
    std::raise(SIGTERM);  // once: a second one would end the test program
    EXPECT_TRUE(StopRequests::Raised());
    pollfd p{static_cast<int>(requests.WakeHandle()), POLLIN, 0};
    // A zero timeout makes poll report the present state: the handle is readable after the signal.
    // Once drained it must be quiet again, or an event loop would keep waking for a request it has
    // already taken.
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    requests.DrainWakeHandle();
    EXPECT_EQ(::poll(&p, 1, 0), 0);
  }
  // The former handling is back and the flag down.
  EXPECT_FALSE(StopRequests::Raised());
  // A null new action makes sigaction only report the current handler. SIG_DFL is the right answer
  // as long as nothing else in the test program has installed one.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
#endif
}

}  // namespace
}  // namespace cw

#ifndef _WIN32  // the Windows build links its libraries
// A library loaded when first needed: its functions once loaded, and errors that say what is
// missing (a broken installation must be told, not crash a run).
TEST(Platform, ALateLibraryGivesItsFunctionsOrSaysWhatIsMissing) {
  const cw::LateLibrary zlib("libz.so.1");
  const auto version = zlib.Function<const char* (*)()>("zlibVersion");
  // The test program also calls zlib directly, so the function found by name can be compared with
  // the linked one.
  EXPECT_STREQ(version(), zlibVersion());

  // Returns the error's text, or a marker when nothing was thrown, so a missing error shows up as
  // a mismatch in the comparison. Only system_error is caught; another exception type would fail
  // the test.
  const auto failureText = [](const std::function<void()>& load) {
    try {
      load();
    } catch (const std::system_error& e) {
      return std::string(e.what());
    }
    return std::string("(no error)");
  };
  // Construction alone must fail: the library is loaded there and not at the first Function call.
  EXPECT_THAT(failureText([] { cw::LateLibrary("libcartwhittler-none.so.9"); }),
              testing::StartsWith("Cannot load libcartwhittler-none.so.9: "));
  // The library itself is loaded here, so the message has to name both the function and the
  // library searched.
  EXPECT_THAT(failureText([&] { zlib.Function<void (*)()>("no_such_function_here"); }),
              testing::StartsWith("Cannot find no_such_function_here in libz.so.1"));
}
#endif
