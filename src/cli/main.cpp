// cartwhittler-cli: the command-line front end over the same core as the window.
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_manager.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "core/file_io.h"
#include "core/nds_header.h"
#include "core/rom_db.h"
#include "core/rom_info.h"
#include "core/rom_session.h"
#include "core/text_util.h"

namespace {

using cw::cli::CliOptions;
using cw::cli::Command;

extern "C" void OnInterrupt(int) {
  if (cw::cli::gInterruptRequested != 0) {
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  cw::cli::gInterruptRequested = 1;
}

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// A list row as one line: its column texts separated by tabs.
template <std::size_t N>
std::string TabJoined(const std::array<std::string, N>& cells) {
  std::string line = cells[0];
  for (std::size_t c = 1; c < N; ++c) line.append("\t").append(cells[c]);
  return line;
}

int RunInfo(const std::string& file) {
  const std::string path = cw::AbsolutePath(file);
  if (cw::RomTypeForName(path) != cw::RomTypes::romNDS) {
    std::fprintf(stderr, "%s\n", cw::kOnlyUncompressedNdsRoms);
    return 1;
  }
  std::vector<std::string> lines;
  try {
    lines = cw::RomInfoLines(path);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "cartwhittler-cli: %s: %s\n", file.c_str(), e.code().message().c_str());
    return 1;
  }
  for (const std::string& line : lines) PrintLine(cw::ShownInfoLine(line));
  return 0;
}

// The folder the program runs from, where a newer ROM list may be placed.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// What the database window shows: its caption, the list version, then the rows under the filter.
int RunRomDb(const std::string& filter) {
  const std::string folder = ProgramFolder();
  const cw::RomDatabase db = cw::LoadRomDatabase(folder);
  if (!db.error.empty()) std::fprintf(stderr, "cartwhittler-cli: %s\n", db.error.c_str());
  if (db.noListAvailable) std::fprintf(stderr, "%s\n", cw::RomListMissingText(folder).c_str());
  PrintLine(db.caption);
  PrintLine(db.label);
  cw::RomDbList list(db.entries);
  list.SetFilter(filter);
  for (std::size_t i = 0; i < list.RowCount(); ++i) PrintLine(TabJoined(list.RowTexts(i)));
  std::fflush(stdout);
  return db.error.empty() ? 0 : 1;
}

void ApplyOptions(const CliOptions& o, cw::CartwhittlerSettings& s) {
  if (o.outputDir) {
    s.FolderMode = 2;
    s.WriteFolder = cw::IncludeTrailingPathDelimiter(cw::AbsolutePath(*o.outputDir));
  } else {
    s.FolderMode = 1;
  }
  s.BackupRoms = o.backup;
  s.SkipExistingRomss = !o.overwrite;
  s.RemoveSceneNumbers = o.removeSceneNumbers;
  s.SkipDSi = o.skipDsi;
  s.Skip3DSCard12 = o.skip3dsCard12;
  s.ScanInsideZips = !o.noArchives;
  s.ScanInsideSubfolders = !o.noRecursive;
  s.ProcessOnlySelected = false;
}

int RunScanAndTrim(const CliOptions& o) {
  cw::cli::CliHost host(stdout, stderr, ::isatty(STDERR_FILENO) == 1);
  cw::RomSession session(host);
  host.Attach(&session);
  const auto archives = cw::CreateArchiveHandler();
  session.SetArchiveHandler(archives.get());
  ApplyOptions(o, session.AppSettings());
  session.SetDryRun(o.dryRun);

  session.AddCommandLinePaths(o.paths);
  if (o.filter) session.SetFilterText(*o.filter);

  if (o.command == Command::List) {
    host.ClearProgress();
    // One write for the whole list: line buffering would cost a system call per row.
    std::string rows;
    for (std::size_t i = 0; i < session.RomList().size(); ++i) {
      rows.append(TabJoined(session.RowTexts(i))).append("\n");
    }
    std::fwrite(rows.data(), 1, rows.size(), stdout);
  } else {
    if (!host.Interrupted()) session.TrimRun();
    host.ClearProgress();
    for (const std::string& caption : session.CounterCaptions()) PrintLine(caption);
  }
  std::fflush(stdout);
  // Ctrl-C means the work was not done as asked, even when it came after the last stop test.
  const bool failed =
      host.ErrorLogged() || cw::cli::gInterruptRequested != 0 || session.counters().ErrorsCount > 0;
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // One line at a time, so that a log followed through a pipe (tee, a pager) is current.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A file size limit makes writes fail with an error the run reports, instead of killing us.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string> args(argv + 1, argv + argc);
  const cw::cli::ParseResult parsed = cw::cli::ParseCommandLine(args);
  if (!parsed.options) {
    std::fprintf(stderr, "cartwhittler-cli: %s\n\n%s", parsed.error.c_str(),
                 cw::cli::UsageText().c_str());
    return 2;
  }
  const CliOptions& o = *parsed.options;
  switch (o.command) {
    case Command::Help:
      std::fputs(cw::cli::UsageText().c_str(), stdout);
      return 0;
    case Command::Version:
      std::puts("cartwhittler-cli " CW_VERSION);
      return 0;
    case Command::Info:
      return RunInfo(o.paths.front());
    case Command::RomDb:
      return RunRomDb(o.filter.value_or(std::string()));
    case Command::Trim:
    case Command::List:
      std::signal(SIGINT, OnInterrupt);
      return RunScanAndTrim(o);
  }
  return 2;
}
