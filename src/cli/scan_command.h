#pragma once

#include <memory>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/output_sink.h"
#include "core/entries/archive_handler.h"
#include "core/run/rom_session.h"

namespace cw::cli {

// The text for a PATH on the command line that names nothing.
std::string NoSuchPathLine(const std::string& path);

// The common part of every command that works on the images found in PATHs: a session with the
// command-line options applied, its host, archive access, and the PATHs scanned in order.
class ScanCommand {
 public:
  // A data command's standard output holds only its data (rows, JSON): its log goes to standard
  // error. The other commands log to standard output.
  ScanCommand(const CliOptions& options, bool dataCommand);
  ScanCommand(const ScanCommand&) = delete;
  ScanCommand& operator=(const ScanCommand&) = delete;

  RomSession& session() { return session_; }
  CliHost& host() { return host_; }
  // Standard output: the data of a data command, the log of the others.
  OutputSink& out() { return dataCommand_ ? stdout_ : host_.Log(); }

  // Scans the PATHs in order, each as the window takes a command-line path, then applies
  // --filter. A PATH that does not exist is logged as an error and the others are still done.
  void ScanPaths();
  // Whether the work was stopped (Ctrl-C, or a log that could not be written).
  bool Stopped() const;
  // Flushes standard output and gives the exit status: 1 when an error was logged or counted,
  // the work was stopped, or standard output failed (which is said on standard error), else 0.
  int Finish();
  // Ends the program with exit status `status`, for a command that writes no files, once Finish
  // has given it: the output still held is written, and the memory of the entries, the archives'
  // directories and the catalogue goes back with the process instead of block by block, which for
  // a large collection takes a noticeable part of the command's time.
  [[noreturn]] static void EndProgram(int status);

 private:
  const CliOptions& options_;
  bool dataCommand_;
  CliHost host_;
  RomSession session_;
  std::unique_ptr<ArchiveHandler> archives_;
  OutputSink stdout_;
};

// Says on standard error that the --output folder does not exist; true (and nothing else is to
// be done) in that case.
bool OutputFolderMissing(const CliOptions& options);

}  // namespace cw::cli
