/*
 * Carries a command over its PATHs: the constructor joins host, session and archive handler and
 * copies the options into the session's settings, ScanPaths feeds it the PATHs, and Finish turns
 * errors and stops into the exit status. Work on the complete list of entries belongs between
 * those last two calls.
 */
#include "cli/scan_command.h"

#include <cstdio>
#include <cstdlib>

#include "archive/archive_manager.h"
#include "core/base/text_util.h"
#include "core/platform/console.h"
#include "core/platform/file_io.h"

namespace cw::cli {
namespace {

void ApplyOptions(const CliOptions& o, CartwhittlerSettings& s) {
  if (o.outputDir) {
    s.FolderMode = FolderMode::OutputFolder;
    s.WriteFolder = IncludeTrailingPathDelimiter(AbsolutePath(*o.outputDir));
  } else {
    s.FolderMode = FolderMode::InPlace;
  }
  s.BackupRoms = o.backup;
  // Stored inverted, like the two scan settings below: without overwrite, skipping is on.
  s.SkipExistingRomss = !o.overwrite;
  s.RemoveSceneNumbers = o.removeSceneNumbers;
  s.SkipDSi = o.skipDsi;
  s.Skip3DSCard12 = o.skip3dsCard12;
  s.ScanInsideZips = !o.noArchives;
  s.ScanInsideSubfolders = !o.noRecursive;
  s.ProcessOnlySelected = false;
}

bool PathExists(const std::string& path) {
  return StatPath(path).has_value();
}

}  // namespace

std::string NoSuchPathLine(const std::string& path) {
  return "ERROR: No such file or folder: " + path;
}

bool OutputFolderMissing(const CliOptions& options) {
  if (!options.outputDir || DirectoryExistsQuiet(AbsolutePath(*options.outputDir))) return false;
  std::fprintf(stderr, "Output folder doesn't exist: %s\n", options.outputDir->c_str());
  return true;
}

ScanCommand::ScanCommand(const CliOptions& options, bool dataCommand)
    : options_(options),
      dataCommand_(dataCommand),
      host_(dataCommand ? stderr : stdout, stderr, IsTerminal(stderr)),
      session_(host_),
      archives_(CreateArchiveHandler()),
      stdout_(stdout) {
  // The session takes the host when it is built, so the link back can only be made now.
  host_.Attach(&session_);
  if (dataCommand_) host_.SetRowsOutput(&stdout_);
  session_.SetArchiveHandler(archives_.get());
  ApplyOptions(options_, session_.AppSettings());
  session_.SetDryRun(options_.dryRun);
  session_.SetJobs(options_.jobCount);
}

void ScanCommand::ScanPaths() {
  for (const std::string& path : options_.paths) {
    if (Stopped()) break;
    // Said where the path's turn comes, so the log reads in the order the paths were given.
    if (!PathExists(path)) session_.LogScanProblem(NoSuchPathLine(path));
    // Also reached for a PATH just logged as missing.
    session_.AddCommandLinePaths({path});
  }
  // Set once after the loop, so it covers the entries of all PATHs, and also after a stop.
  if (options_.filter) session_.SetFilterText(*options_.filter);
  host_.ClearProgress();
}

void ScanCommand::EndProgram(int status) {
  // _Exit runs no destructors or exit handlers and may drop buffered output, so all open output
  // streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

bool ScanCommand::Stopped() const {
  return host_.Interrupted() || StopRequests::Raised();
}

int ScanCommand::Finish() {
  host_.ClearProgress();
  // Flushed before the status is worked out, because buffered text may fail to be written only
  // now.
  const bool written = FinishOutput(out(), stderr);
  // Ctrl-C means the work was not done as asked, even when it came after the last stop test.
  const bool failed =
      !written || session_.ScanProblems() > 0 || Stopped() || session_.counters().ErrorsCount > 0;
  return failed ? 1 : 0;
}

}  // namespace cw::cli
