// A restore in place cut short from outside the program: SIGTERM and SIGHUP undo it as Ctrl-C
// does, and after a kill -9 the next run finds the half-done restore and puts the image back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/platform/file_io.h"
#include "core/run/restore_journal.h"
#include "dump_builder.h"
#include "run_process.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Dump;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr std::size_t kMiB = 1024 * 1024;

std::string ReadText(const std::string& path) {
  const Dump bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class RestoreSignalsTest : public ::testing::Test {
 protected:
  RestoreSignalsTest() {
    // A DS image of 1 MiB whose header tells a card of 512 MiB: no list knows it, so
    // `restore --unverified` pads it with 511 MiB, long enough to be caught half way.
    Dump d = test::DataThenFill(kMiB, kMiB, 0xFF, 11);
    std::memset(d.data(), 0, 0x200);
    std::memcpy(d.data() + 0x0C, "QSGE", 4);
    d[0x14] = 12;
    test::PutLe32(d, 0x80, static_cast<std::uint32_t>(kMiB));
    original = d;
    test::WriteBytes(image, original);
  }

  std::vector<std::string> Env() const { return {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data")}; }

  // Runs `restore --unverified IMAGE` and, once the image has grown (its padding is being
  // written), calls `interrupt` with the process. Returns its exit code and its output, or
  // nothing when it ended before the image grew.
  std::optional<test::ProcessResult> RestoreInterrupted(
      const std::function<void(pid_t)>& interrupt) {
    const std::string output = dir / "output.txt";
    const pid_t pid =
        test::StartProcess(CW_CLI_PATH, {"restore", "--unverified", image}, Env(), output);
    const auto grownFrom = static_cast<std::int64_t>(original.size());
    while (FileSizeOrZero(image) <= grownFrom) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
      ::usleep(100);
    }
    interrupt(pid);
    test::ProcessResult r;
    r.exitCode = test::WaitProcess(pid);
    r.out = ReadText(output);
    return r;
  }

  test::TempDir dir;
  const std::string image = dir / "big.nds";
  Dump original;
};

TEST_F(RestoreSignalsTest, TermAndHangUpUndoARestoreAsCtrlCDoes) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const auto r = RestoreInterrupted([sig](pid_t pid) {
      // Held while the signal arrives and for longer than the program waits between its stop
      // checks, so that it sees the request at its next check, with padding still to write.
      ::kill(pid, SIGSTOP);
      ::kill(pid, sig);
      ::usleep(150 * 1000);
      ::kill(pid, SIGCONT);
    });
    ASSERT_TRUE(r) << "the restore ended before it could be interrupted";
    EXPECT_EQ(r->exitCode, 1) << r->out;
    EXPECT_THAT(r->OutLines(), Contains("ERROR: Restore stopped, nothing changed: " + image));
    EXPECT_EQ(test::ReadBytes(image), original);
    EXPECT_FALSE(fs::exists(RestoreJournalPath(image)));
  }
}

TEST_F(RestoreSignalsTest, AfterAKillTheNextRunPutsTheImageBack) {
  const auto r = RestoreInterrupted([](pid_t pid) { ::kill(pid, SIGKILL); });
  ASSERT_TRUE(r) << "the restore ended before it could be interrupted";
  EXPECT_EQ(r->exitCode, 128 + SIGKILL);
  ASSERT_GT(FileSizeOrZero(image), static_cast<std::int64_t>(original.size()));
  ASSERT_TRUE(fs::exists(RestoreJournalPath(image)));

  // The next run, here one that would pad nothing it does not know.
  const auto next = test::RunProcess(CW_CLI_PATH, {"restore", image}, Env());
  EXPECT_THAT(next.OutLines(),
              Contains("INFO: Interrupted restore undone, image put back as it was: " + image));
  EXPECT_THAT(next.OutLines(), Contains("SKIP: Not a known dump, not restored: " + image));
  EXPECT_EQ(test::ReadBytes(image), original);
  EXPECT_FALSE(fs::exists(RestoreJournalPath(image)));
}

}  // namespace
}  // namespace cw
