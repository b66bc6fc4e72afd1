// cartwhittler-cli: the command-line front end over the same core as the window.

#include <array>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/json_output.h"
#include "cli/output_sink.h"
#include "cli/scan_command.h"
#include "cli/verify_command.h"
#include "core/base/core_message.h"
#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/catalogue/rom_db.h"
#include "core/entries/rom_info.h"
#include "core/image/nds_header.h"
#include "core/platform/console.h"
#include "core/platform/data_folders.h"
#include "core/platform/file_io.h"
#include "core/run/verify_run.h"

namespace {

using cw::cli::CliOptions;
using cw::cli::Command;

// Ctrl-C, a termination request (shutdown, logout, kill) and a closed terminal all stop the work
// at a point where no file is half done; a second request ends the program at once (a restore it
// cuts short is undone by the next run).
template <typename Run>
int StopOnInterrupt(Run run) {
  const cw::StopRequests stopRequests;
  return run();
}

// Standard output of the commands that print data directly.
cw::cli::OutputSink& Stdout() {
  static cw::cli::OutputSink sink(stdout);
  return sink;
}

void PrintLine(const std::string& text) {
  Stdout().WriteLine(text);
}

int PrintAndFinish(const std::string& text) {
  Stdout().Write(text);
  return cw::cli::FinishOutput(Stdout(), stderr) ? 0 : 1;
}

// A list row as one line: its column texts separated by tabs. A tab or line break inside a name
// is written as the log writes it (\t, \n), so that every row stays one line of N fields.
template <std::size_t N>
std::string TabJoined(const std::array<std::string, N>& cells) {
  std::string line = cw::EscapeControlChars(cells[0]);
  for (std::size_t c = 1; c < N; ++c) line.append("\t").append(cw::EscapeControlChars(cells[c]));
  return line;
}

int RunInfo(const std::string& file) {
  const std::string path = cw::AbsolutePath(file);
  const cw::RomTypes type = cw::RomTypeForName(path);
  if (type == cw::RomTypes::romNone) {
    std::fprintf(stderr, "%s\n",
                 cw::MakeMessage(cw::CoreMessage::Id::OnlyUncompressedNds).English().c_str());
    return 1;
  }
  std::vector<std::string> lines;
  try {
    lines = type == cw::RomTypes::romGBA   ? cw::GbaInfoLines(path)
            : type == cw::RomTypes::rom3DS ? cw::CtrInfoLines(path)
                                           : cw::RomInfoLines(path);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "cartwhittler-cli: %s: %s\n", cw::EscapeControlChars(file).c_str(),
                 e.code().message().c_str());
    return 1;
  }
  for (const std::string& line : lines) PrintLine(cw::ShownInfoLine(line));
  return cw::cli::FinishOutput(Stdout(), stderr) ? 0 : 1;
}

// What the database window shows: the rows under the filter on standard output; its caption
// and the list version, which are no rows, on standard error.
int RunRomDb(const std::string& filter) {
  const std::vector<std::string> folders = cw::DataSearchFolders(cw::ProgramFolder());
  const cw::RomDatabase db = cw::LoadRomDatabase(folders);
  if (!db.error.empty()) std::fprintf(stderr, "cartwhittler-cli: %s\n", db.error.c_str());
  if (db.noListAvailable) std::fprintf(stderr, "%s\n", cw::RomListMissingText(folders).c_str());
  std::fprintf(stderr, "%s\n%s\n", db.caption.c_str(), db.label.c_str());
  cw::RomDbList list(db.entries);
  list.SetFilter(filter);
  for (std::size_t i = 0; i < list.RowCount(); ++i) PrintLine(TabJoined(list.RowTexts(i)));
  const bool written = cw::cli::FinishOutput(Stdout(), stderr);
  return written && db.error.empty() ? 0 : 1;
}

// A list row as one line, its fields joined and escaped as TabJoined does: the type (the
// window's column, without the padding that only lines it up), the path as found (ARCHIVE [ENTRY]
// for an archived image, as verify writes it) and the size in bytes, or as the window shows it
// with --human. Built in one reused string: a large list writes many.
void ListRowLine(std::string& line, const cw::RomFile& entry, bool human) {
  std::string type = cw::TypeColumnText(entry);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  line.clear();
  cw::AppendEscapedControlChars(line, type);
  line.push_back('\t');
  // VerifyPathText of a plain image is its path: that needs no copy.
  cw::AppendEscapedControlChars(line,
                                entry.IsPacked ? cw::VerifyPathText(entry) : entry.FileFullPath);
  line.push_back('\t');
  cw::AppendEscapedControlChars(
      line, human ? cw::FormatSize(entry.RomSize) : std::to_string(entry.RomSize));
  line.push_back('\n');
}

// The list command; it ends the program (ScanCommand::EndProgram).
int RunList(const CliOptions& o) {
  cw::cli::ScanCommand command(o, true);
  cw::cli::OutputSink& out = command.out();
  // Rows are written as the entries are found, in the order of the list, keeping those the
  // filter applied at the end keeps: a reader sees the first rows before a large walk ends.
  const std::string filter = cw::FoldCase(o.filter.value_or(std::string()));
  cw::cli::JsonArrayStream json;
  std::string row;
  command.session().SetOnFound([&](const cw::RomFile& entry) {
    if (!cw::FilterKeeps(entry, filter)) return;
    if (o.json) {
      out.Write(json.Element(cw::cli::EntryJson(entry, cw::TypeColumnText(entry))));
      return;
    }
    ListRowLine(row, entry, o.human);
    out.Write(row);
  });
  command.ScanPaths();
  command.session().SetOnFound(nullptr);
  if (o.json) out.Write(json.End());
  cw::cli::ScanCommand::EndProgram(command.Finish());
}

int RunTrim(const CliOptions& o) {
  cw::RomCatalogue catalogue;
  if (o.verify && !cw::cli::LoadCatalogue(o, catalogue)) return 2;
  cw::cli::ScanCommand command(o, false);
  if (o.verify) command.session().SetTrimVerify(&catalogue);
  command.ScanPaths();
  if (!command.Stopped()) command.session().TrimRun();
  command.host().ClearProgress();
  for (const std::string& caption : command.session().CounterCaptions()) {
    command.out().WriteLine(caption);
  }
  for (const std::string& line : command.session().CopySummaryLines()) {
    command.out().WriteLine(line);
  }
  return command.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  cw::PrepareConsole();
  // A file size limit makes writes fail with an error the run reports, instead of killing us.
  cw::IgnoreFileSizeLimit();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const cw::cli::ParseResult parsed = cw::cli::ParseCommandLine(args);
  if (!parsed.options) {
    std::fputs(cw::cli::UsageErrorText(parsed.error).c_str(), stderr);
    return 2;
  }
  const CliOptions& o = *parsed.options;
  if (o.command == Command::List || (o.command == Command::Verify && !cw::IsTerminal(stdout))) {
    // Rows in large blocks: one write per row would cost a system call each. Rows held back
    // longer than a moment are sent on while the run goes on (CliHost::ProcessEvents).
    static char rows[1 << 16];
    std::setvbuf(stdout, rows, _IOFBF, sizeof rows);
  } else {
    // One line at a time, so that a log followed through a pipe (tee, a pager) is current.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  if (cw::cli::OutputFolderMissing(o)) return 2;
  switch (o.command) {
    case Command::Help:
      return PrintAndFinish(cw::cli::UsageText());
    case Command::Version:
      return PrintAndFinish("cartwhittler-cli " CW_VERSION "\n");
    case Command::Info:
      return RunInfo(o.paths.front());
    case Command::RomDb:
      return RunRomDb(o.filter.value_or(std::string()));
    case Command::List:
      return StopOnInterrupt([&] { return RunList(o); });
    case Command::Verify:
      return StopOnInterrupt([&] { return cw::cli::RunVerify(o); });
    case Command::Restore:
      cw::IgnoreBrokenPipe();
      return StopOnInterrupt([&] { return cw::cli::RunRestore(o); });
    case Command::Trim:
      // A closed pipe must not kill a run between two steps on a file: the failed log write
      // stops it as Ctrl-C does, and the exit status says so.
      cw::IgnoreBrokenPipe();
      return StopOnInterrupt([&] { return RunTrim(o); });
  }
  return 2;
}
