// A restore in place cut short from outside the program: SIGTERM and SIGHUP undo it as Ctrl-C
// does, and after a kill -9 the next run finds the half-done restore and puts the image back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "core/platform/file_io.h"
#include "core/run/restore_journal.h"
#include "dump_builder.h"
#include "run_process.h"
#include "system_calls.h"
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

  std::vector<std::string> Env() const { return {"LC_ALL=C", test::DataHomeEntry(dir / "data")}; }

  // Runs `restore --unverified IMAGE` and, once the image has grown (its padding is being
  // written), calls `interrupt` with the process. Returns its exit code and its output, or
  // nothing when it ended before the image grew.
  std::optional<test::ProcessResult> RestoreInterrupted(
      const std::function<void(const test::Child&)>& interrupt) {
    const std::string output = dir / "output.txt";
    const test::Child child =
        test::StartProcess(CW_CLI_PATH, {"restore", "--unverified", image}, Env(), output);
    const auto grownFrom = static_cast<std::int64_t>(original.size());
    while (FileSizeOrZero(image) <= grownFrom) {
      if (test::HasEnded(child)) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    interrupt(child);
    test::ProcessResult r;
    r.exitCode = test::WaitProcess(child);
    r.out = ReadText(output);
    return r;
  }

  test::TempDir dir;
  const std::string image = dir / "big.nds";
  Dump original;
};

TEST_F(RestoreSignalsTest, TermAndHangUpUndoARestoreAsCtrlCDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no SIGTERM or SIGHUP to send, and its console close and log-off "
                  "events cannot be sent to one process";
#else
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const auto r = RestoreInterrupted([sig](const test::Child& child) {
      // Held while the signal arrives and for longer than the program waits between its stop
      // checks, so that it sees the request at its next check, with padding still to write.
      ::kill(child.pid, SIGSTOP);
      ::kill(child.pid, sig);
      ::usleep(150 * 1000);
      ::kill(child.pid, SIGCONT);
    });
    ASSERT_TRUE(r) << "the restore ended before it could be interrupted";
    EXPECT_EQ(r->exitCode, 1) << r->out;
    EXPECT_THAT(r->OutLines(), Contains("ERROR: Restore stopped, nothing changed: " + image));
    EXPECT_EQ(test::ReadBytes(image), original);
    EXPECT_FALSE(fs::exists(RestoreJournalPath(image)));
  }
#endif
}

TEST_F(RestoreSignalsTest, AfterAKillTheNextRunPutsTheImageBack) {
  const auto r = RestoreInterrupted([](const test::Child& child) { test::Kill(child); });
  ASSERT_TRUE(r) << "the restore ended before it could be interrupted";
  EXPECT_EQ(r->exitCode, test::kKilledExitCode);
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
