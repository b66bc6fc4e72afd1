#include "cli/verify_command.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "archive/archive_manager.h"
#include "cli/json_output.h"
#include "cli/scan_command.h"
#include "core/base/text_util.h"
#include "core/platform/data_folders.h"
#include "core/platform/paths.h"
#include "core/run/verify_run.h"

namespace cw::cli {
namespace {

// Eight upper-case hex digits, made by hand: a quick verify writes one every few microseconds.
void AppendCrcText(std::string& out, std::uint32_t crc) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(crc >> shift) & 0xF];
}

std::string CrcText(std::uint32_t crc) {
  std::string text;
  AppendCrcText(text, crc);
  return text;
}

// A DAT named on the command line: as given, else in the folders where the user keeps data files.
std::string FindDat(const std::string& name, const std::vector<std::string>& folders) {
  if (StatPath(name) || IsAbsolutePath(name)) return name;
  for (const std::string& folder : folders) {
    if (StatPath(folder + name)) return folder + name;
  }
  return name;
}

}  // namespace

bool LoadCatalogue(const CliOptions& options, RomCatalogue& catalogue) {
  const std::vector<std::string> folders = DataSearchFolders(ProgramFolder());
  std::vector<std::string> dats;
  for (const std::string& dat : options.dats) dats.push_back(FindDat(dat, folders));
  try {
    const std::unique_ptr<ArchiveHandler> archives = CreateArchiveHandler();
    const std::string dbError = BuildCatalogue(catalogue, dats, folders, archives.get());
    if (!dbError.empty()) std::fprintf(stderr, "cartwhittler-cli: %s\n", dbError.c_str());
  } catch (const CatalogueError& e) {
    std::fprintf(stderr, "cartwhittler-cli: %s\n", e.what());
    return false;
  } catch (const std::bad_alloc&) {
    // The ROM list too can be more than memory holds.
    std::fprintf(stderr, "cartwhittler-cli: Out of memory loading the known dumps\n");
    return false;
  }
  return true;
}

// One line of four tab-separated fields; tabs and line breaks inside a name or title are written
// as the log writes them.
void MakeVerifyLine(std::string& line, const RomFile& entry, std::uint32_t crc) {
  const RomOutcome& o = entry.Outcome;
  // Made in one piece: a quick verify of a large archive writes a line every few microseconds.
  line.assign(VerifyKindText(o.Kind));
  if (o.Listed) line += "-listed";
  line += '\t';
  // The image the outcome names: its path, or its archive's and its path inside.
  AppendEscapedControlChars(line, o.Subject);
  line += '\t';
  AppendEscapedControlChars(line, o.Title);
  line += '\t';
  AppendCrcText(line, crc);
}

int RunVerify(const CliOptions& options) {
  RomCatalogue catalogue;
  if (!LoadCatalogue(options, catalogue)) return 2;
  ScanCommand command(options, true);
  command.ScanPaths();
  RomSession& session = command.session();
  VerifyTally tally;
  JsonObject array = JsonObject::array();
  std::string line;  // each image's line, made in the same room
  if (!command.Stopped()) {
    session.VerifyRun(
        catalogue,
        [&](const VerifyResult& r) {
          tally.Add(r);
          if (r.Unreadable) {
            // The entry keeps the line its result tells: "ERROR: Cannot read: ...".
            session.AddLog(OutcomeLogLine(r.Entry->Outcome));
            return;
          }
          const RomOutcome& told = r.Entry->Outcome;
          if (options.json) {
            const std::size_t row = r.Row;
            JsonObject o = EntryJson(*r.Entry, session.RowTexts(row)[0]);
            o["state"] = VerifyKindText(told.Kind);
            o["title"] = told.Title.empty() ? JsonObject(nullptr) : JsonObject(told.Title);
            o["crc"] = CrcText(r.Outcome.Crc);
            o["from_archive_records"] = told.Listed;
            array.push_back(std::move(o));
          } else {
            // Written as each image is done: a long verify shows its progress in a pipe.
            MakeVerifyLine(line, *r.Entry, r.Outcome.Crc);
            line += '\n';
            command.out().Write(line);
          }
        },
        options.quick);
  }
  if (options.json) command.out().Write(JsonArrayText(array));
  command.host().ClearProgress();
  std::fprintf(
      stderr, "%zu verified, %zu verified-trimmed, %zu mismatch, %zu unknown, %zu unreadable",
      tally.verified, tally.verifiedTrimmed, tally.mismatch, tally.unknown, tally.unreadable);
  // A quick verify's summary says how much of it rests on the archives' word.
  if (options.quick) std::fprintf(stderr, "; %zu from archive records", tally.fromArchiveRecords);
  std::fputc('\n', stderr);
  const int status = command.Finish();
  ScanCommand::EndProgram(status != 0 || tally.mismatch > 0 || tally.unreadable > 0 ? 1 : 0);
}

int RunRestore(const CliOptions& options) {
  RomCatalogue catalogue;
  if (!LoadCatalogue(options, catalogue)) return 2;
  ScanCommand command(options, false);
  command.ScanPaths();
  std::optional<std::uint8_t> fill;
  if (options.fill) fill = *options.fill == "00" ? 0x00 : 0xFF;
  if (!command.Stopped()) command.session().RestoreRun(catalogue, options.unverified, fill);
  command.host().ClearProgress();
  for (const std::string& caption : command.session().CounterCaptions()) {
    command.out().WriteLine(caption);
  }
  return command.Finish();
}

}  // namespace cw::cli
