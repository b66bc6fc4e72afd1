/*
 * Drives the command-line host in-process, with temporary files standing in for standard output
 * and error, so the exact bytes it writes can be compared. The last test covers the option parser
 * alone.
 */
#include "cli/cli_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/cli_options.h"
#include "core/platform/console.h"
#include "core/run/rom_session.h"

namespace cw::cli {
namespace {

// Flushes and rewinds before reading, so it returns everything written since the file was created.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST(CliHost, InterruptBecomesTheStopCommandAtAPumpPoint) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CliHost host(out, err, false);
  RomSession session(host);
  host.Attach(&session);

  host.ProcessEvents();
  EXPECT_FALSE(session.HaltRequested());
  StopRequests::Raise();
  host.ProcessEvents();
  // A second pump with the request still raised must not repeat the halt: the output below holds
  // its two lines once.
  host.ProcessEvents();
  StopRequests::Clear();
  EXPECT_TRUE(session.HaltRequested());
  EXPECT_TRUE(host.Interrupted());
  EXPECT_EQ(Contents(out), "Halt Requested. Stopping Operations...\nOperations Halted\n");

  // The explicit length keeps the NUL inside the string; the message is shown only up to it.
  host.ShowMessage(std::string("ab\0cd", 5));
  EXPECT_EQ(Contents(err), "ab\n");
  std::fclose(out);
  std::fclose(err);
}

// File names reach the terminal (the progress line, message texts) as text, never as control
// sequences; a message's own line breaks stay.
TEST(CliHost, NamesNeverReachTheTerminalAsControlSequences) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CliHost host(out, err, true);
  host.SetStatusText("Scanning a\x1b]0;x\x07.nds    ");
  host.ShowMessage("Bad file:\na\x1b[2J.nds\r");
  // The only raw escapes left are the host's own line clears; the status text's trailing spaces
  // are dropped.
  EXPECT_EQ(Contents(err),
            "\r\x1b[KScanning a\\x1B]0;x\\x07.nds\r\x1b[KBad file:\na\\x1B[2J.nds\\r\n");
  std::fclose(out);
  std::fclose(err);
}

TEST(CliOptions, ValuesInBothSpellings) {
  auto r = ParseCommandLine({"trim", "--output=/o", "--filter", "x", "--", "--weird-name.nds"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->outputDir, "/o");
  EXPECT_EQ(r.options->filter, "x");
  EXPECT_THAT(r.options->paths, ::testing::ElementsAre("--weird-name.nds"));
}

}  // namespace
}  // namespace cw::cli
