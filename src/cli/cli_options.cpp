/*
 * Turns the program's arguments into a CliOptions value or an error text, and builds the help and
 * usage error texts. ParseCommandLine finds the command in the first argument, then walks the rest
 * from left to right, collecting paths and handing options to TakeOption, which stores them
 * without weighing them against each other. Once the walk is over, CheckCommandLine judges the
 * collected options as a whole, so their order on the command line does not matter to those rules.
 * Helpers report failure by returning a text, with an empty string meaning success, and the first
 * failure ends the parse.
 */
#include "cli/cli_options.h"

#include <string>
#include <utility>

#include "core/base/text_util.h"
#include "core/platform/data_folders.h"

namespace cw::cli {
namespace {

// Ties an option's spelling to the CliOptions member it switches on, so that TakeOption can set
// any of them through one loop.
struct Flag {
  const char* name;
  bool CliOptions::*field;
};

// Options without a value. A new one needs a row here and, if it suits only some commands, a rule
// in CheckCommandLine or VerifyOptionsError, because TakeOption accepts every row for trim, list,
// verify and restore alike.
constexpr Flag kFlags[] = {
    {"--backup", &CliOptions::backup},
    {"--overwrite", &CliOptions::overwrite},
    {"--remove-scene-numbers", &CliOptions::removeSceneNumbers},
    {"--skip-dsi", &CliOptions::skipDsi},
    {"--skip-3ds-card12", &CliOptions::skip3dsCard12},
    {"--no-archives", &CliOptions::noArchives},
    {"--no-recursive", &CliOptions::noRecursive},
    {"--dry-run", &CliOptions::dryRun},
    {"--json", &CliOptions::json},
    {"--human", &CliOptions::human},
    {"--verify", &CliOptions::verify},
    {"--quick", &CliOptions::quick},
    {"--unverified", &CliOptions::unverified},
};

// Where this program looks for the files a user places, as they are on this system.
std::string DataFilesText() {
  // The folders are worked out at the time of the call, relative to the program's own folder, so
  // the text fits the machine it is shown on.
  return DataFoldersHelpText(DataSearchFolders(ProgramFolder()));
}

// The options of verify, restore and trim --verify, checked against the command.
// --jobs: a whole number of entries, for the runs that work on several at once.
std::string JobsError(CliOptions& o) {
  // Without --jobs, jobCount keeps the value it had.
  if (!o.jobs) return {};
  if (o.command != Command::Trim && o.command != Command::Verify && o.command != Command::Restore) {
    return "option --jobs is for trim, verify and restore";
  }
  constexpr unsigned kMostJobs = 256;
  const std::string& n = *o.jobs;
  // The length limit comes before the conversion: at most three digits always fit, so std::stoul
  // cannot throw here. It also refuses padded numbers such as "0004", while "016" passes as 16.
  const bool digits = !n.empty() && n.size() <= 3 && IsAllDigits(n);
  // Text that is no acceptable number becomes 0, which the range check below refuses, so "",
  // "abc", "-1", "0" and "300" all end in the same message.
  const unsigned count = digits ? static_cast<unsigned>(std::stoul(n)) : 0;
  if (count < 1 || count > kMostJobs) {
    return "option --jobs takes a number from 1 to " + std::to_string(kMostJobs) + ": " + n;
  }
  // Set only once the number has passed, so a refused value never reaches jobCount.
  o.jobCount = count;
  return {};
}

// Returns the first rule broken, so the order of the checks decides which message a command line
// with several mistakes gets. It does not only check: through JobsError it also fills jobCount.
std::string VerifyOptionsError(CliOptions& o) {
  // Whether this run matches images against known dumps. For trim that depends on --verify: "trim
  // --dat a.dat x" is refused, "trim --verify --dat a.dat x" is accepted.
  const bool lists = o.command == Command::Verify || o.command == Command::Restore ||
                     (o.command == Command::Trim && o.verify);
  if (o.verify && o.command != Command::Trim) return "option --verify is for trim";
  if (o.quick && o.command != Command::Verify) return "option --quick is for verify";
  if (!o.dats.empty() && !lists) return "option --dat is for verify, restore and trim --verify";
  for (const std::string& dat : o.dats) {
    // An empty name can come from "--dat=" or from an empty argument after --dat.
    if (dat.empty()) return "option --dat needs a file";
  }
  if (o.unverified && o.command != Command::Restore) return "option --unverified is for restore";
  if (o.fill) {
    if (o.command != Command::Restore) return "option --fill is for restore";
    // Compared as text, so mixed case such as "Ff" and a short "0" are refused.
    if (*o.fill != "00" && *o.fill != "FF" && *o.fill != "ff") {
      return "option --fill takes 00 or FF";
    }
    // A known dump's padding is the one that matched: the fill is only for unverified padding.
    if (!o.unverified) return "option --fill needs --unverified";
  }
  // Runs for every command that gets this far, since it both refuses a misplaced --jobs and stores
  // the count for the ones that take it.
  if (const std::string error = JobsError(o); !error.empty()) return error;
  // The options listed here are the ones concerned with writing or renaming results; options that
  // choose which images are looked at, such as --filter or --no-recursive, stay allowed.
  if (o.command == Command::Verify &&
      (o.outputDir || o.backup || o.overwrite || o.removeSceneNumbers || o.dryRun)) {
    return "verify changes nothing: it takes no write options";
  }
  return {};
}

// The command a command line's first argument names; none for an unknown one.
std::optional<Command> CommandNamed(const std::string& name) {
  // Names are matched exactly, letter case included. Help and Version have no row because
  // ParseCommandLine handles their spellings before it looks here.
  static constexpr std::pair<const char*, Command> kCommands[] = {
      {"trim", Command::Trim},   {"list", Command::List},     {"info", Command::Info},
      {"romdb", Command::RomDb}, {"verify", Command::Verify}, {"restore", Command::Restore},
  };
  for (const auto& [commandName, command] : kCommands) {
    if (name == commandName) return command;
  }
  return std::nullopt;
}

// Takes the option args[i] into `o`, moving `i` past a value given as the next argument. Returns
// an error text for an unknown option or a missing value.
std::string TakeOption(const std::vector<std::string>& args, std::size_t& i, CliOptions& o) {
  // Bound to the element, not to the index: when takeValue moves `i` on to the value, `a` still
  // names the option.
  const std::string& a = args[i];
  // These two commands take no options at all, so any option is refused before the tables are
  // consulted.
  if (o.command == Command::Info || o.command == Command::RomDb) {
    return std::string("unknown option for ") + (o.command == Command::Info ? "info" : "romdb") +
           ": " + a;
  }
  bool matched = false;
  for (const Flag& f : kFlags) {
    // The whole argument must match, so "--json=1" is not taken as --json and ends as an unknown
    // option.
    if (a == f.name) {
      o.*(f.field) = true;
      matched = true;
    }
  }
  if (matched) return {};

  // Options with a value: "--name VALUE" or "--name=VALUE".
  std::string error;
  // Returns true when the argument is this option, even if its value is missing; the caller tells
  // the two cases apart by `error`. False means the next name should be tried.
  auto takeValue = [&](const std::string& name, std::optional<std::string>& into) {
    if (a == name) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return true;
      }
      // The next argument is taken whatever it looks like: in "--filter --json" the filter is the
      // text "--json" and the flag is not set. Moving `i` keeps the value from being read again as
      // a path or an option.
      into = args[++i];
      return true;
    }
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (a.rfind(name + "=", 0) == 0) {
      // Everything after the first "=" is the value: "--filter=a=b" gives "a=b", and "--fill="
      // gives a value that is present but empty.
      into = a.substr(name.size() + 1);
      return true;
    }
    return false;
  };
  // Goes through a local because --dat adds up over repeats, while the other options with a value
  // keep the last one given.
  std::optional<std::string> dat;
  // The chain stops at the first name that matches, so one argument fills at most one option and
  // `i` moves at most once.
  if (takeValue("--output", o.outputDir) || takeValue("--filter", o.filter) ||
      takeValue("--fill", o.fill) || takeValue("--dat", dat) || takeValue("--jobs", o.jobs)) {
    if (error.empty() && dat) o.dats.push_back(*dat);
    return error;
  }
  return "unknown option: " + a;
}

// The checks of a whole command line, once every argument is taken; romdb takes its FILTER here.
std::string CheckCommandLine(CliOptions& o) {
  // romdb has no paths: its single argument moves into the filter and the list is emptied.
  // TakeOption refuses --filter for this command, so nothing is overwritten.
  if (o.command == Command::RomDb) {
    if (o.paths.size() > 1) return "romdb takes at most one FILTER";
    if (!o.paths.empty()) o.filter = o.paths.front();
    o.paths.clear();
    return {};
  }
  if (o.paths.empty()) return o.command == Command::Info ? "missing FILE" : "missing PATH";
  if (o.command == Command::Info && o.paths.size() != 1) return "info takes one FILE";
  if (o.outputDir && o.outputDir->empty()) return "option --output needs a folder";
  if (o.json && o.command != Command::List && o.command != Command::Verify) {
    return "option --json is for list and verify";
  }
  // --human is refused together with --json even for list.
  if (o.human && (o.command != Command::List || o.json)) {
    return "option --human is for list without --json";
  }
  return VerifyOptionsError(o);
}

// The text of --help, by section: the commands, and what a PATH is.
constexpr char kUsageSynopsis[] = R"(Usage:
  cartwhittler-cli trim [options] PATH...   trim the images found in PATHs
  cartwhittler-cli list [options] PATH...   list the images found in PATHs
  cartwhittler-cli info FILE                show the header and banner of a DS image
  cartwhittler-cli romdb [FILTER]           list the DS releases of the ROM database
  cartwhittler-cli verify [--dat FILE]... [--quick] [options] PATH...
                                            identify the images against known dumps
  cartwhittler-cli restore [--dat FILE]... [--unverified [--fill 00|FF]]
                           [options] PATH...
                                            put the padding back
  cartwhittler-cli --help | --version

A PATH that is a folder is scanned for .nds, .gba, .3ds and .3dz images (and for
.zip, .rar and .7z archives holding them); a PATH that is a file is added as it is.

)";

// What list prints.
constexpr char kListHelp[] =
    R"(list prints one line per image, separated by tabs: TYPE (NDS, GBA, 3DS or 3DZ;
in brackets for an image inside an archive), PATH (the image as found, or
ARCHIVE [ENTRY] for an image inside an archive) and SIZE in bytes (with --human
as the window shows it). With --json one JSON array of objects with "type",
"file" (the image or the archive holding it), "entry" (the path inside the
archive, or null) and "size" (bytes). Names are given exactly: a byte that is
not UTF-8 is written as "\udcXX", as Python's surrogateescape reads it.

)";

// What romdb prints.
constexpr char kRomDbHelp[] =
    R"(romdb prints one line per release with its nine columns separated by tabs:
number, title, size, publisher, genre, wifi, dump date, region, languages; the
database window's caption and list version go to standard error. With FILTER
only the releases whose title, publisher or genre contains it (letter case
ignored) are listed; a FILTER that starts with "-" goes after "--"; the exit
status is 1 when the list cannot be read. The list is the built-in one unless a newer copy is saved as
ADVANsCEne_NDScrc.xml in one of the folders under FILES.

)";

// What verify prints.
constexpr char kVerifyHelp[] =
    R"(verify prints one line per image, separated by tabs: STATE, PATH (the image, or
ARCHIVE [ENTRY] with the entry's path inside the archive), TITLE and CRC (8 hex digits).
STATE is "verified" (the size and CRC-32 of a known dump), "verified-trimmed"
(padded back as dumps are padded: 0xFF, 0x00, or for DS a block of 136 zero
bytes after the used size then 0xFF, a known dump), "mismatch" (a DS image of a
known release that matches no padding: a bad or altered dump) or "unknown".
TITLE is the DAT's game name or "NNNN - Title" from the built-in DS list; CRC is
the full dump's when verified, else the image's own. Every image is read, an
archived one unpacked into a scratch folder; where a DAT gives a dump's SHA-1
(or MD5), a CRC-32 match stands only when that hash of the same bytes (padding
included) agrees, else the image is a mismatch. With --quick an image inside a
ZIP archive is judged from the size and CRC-32 its archive records, unread: its
STATE then ends in "-listed" ("verified-listed", "verified-trimmed-listed",
"mismatch-listed", "unknown-listed") and the summary says how many were. A
summary goes to standard error; the exit status is 1 when a mismatch or a read
error was found, 2 when a DAT cannot be used. With --json one JSON array of
objects with "type", "file", "entry", "size", "state", "title", "crc" and
"from_archive_records" (true for a --quick result taken from the archive's
records; "state" is then without the "-listed" ending).

)";

// What restore does, and the lists verify and restore match against.
constexpr char kRestoreHelp[] =
    R"(restore pads each image that a list knows back to that dump: its size and
padding from the list, checked by CRC-32 before it is kept. An image no list
knows is skipped ("SKIP: Not a known dump, not restored: PATH") unless
--unverified is given: then it is padded to the size its header tells (DS card
capacity, 3DS NCSD size, GBA next power of two) with 0xFF, or with the byte
--fill names. In place the image is extended and cut back on any failure, a
stop or SIGTERM or SIGHUP included; if the program is killed outright, the next
run that comes to the image or its folder puts it back as it was. With --output
the restored copy goes there. It logs as trim does, and ends with a summary:
"Restored: N, already full: N, skipped: N, errors: N, took N ms." and the
counters "Restored", "Errors", "Files skipped", "Files Processed" and
"Already full".

The built-in DS list always takes part in verify, restore and trim --verify;
--dat adds a Logiqx DAT file (repeatable; also a folder of .dat/.xml files).

)";

// Every option.
constexpr char kOptionsHelp[] = R"(Options:
  --dat FILE               verify, restore, trim --verify: also match against
                           this DAT file or folder of DAT files
  --fill 00|FF             restore --unverified: the padding of images no list
                           knows (default FF)
  --quick                  verify: take an archived image's size and CRC-32
                           from its archive's records instead of reading it
  --unverified             restore: also pad images that no list knows, to the
                           size their header tells
  --verify                 trim: read what would be cut off first; cut only
                           padding, and say whether the image is a known dump
  --output DIR             write trimmed copies into DIR instead of cutting the
                           images in place (archived images are unpacked there)
  --backup                 in place: keep a copy of each image as NAME.bak first
  --overwrite              with --output: replace results that already exist in
                           DIR (by default they are skipped)
  --remove-scene-numbers   rename results "0123 - Name.nds" to "Name.nds"
  --skip-dsi               leave DSi-enhanced DS images untrimmed
  --skip-3ds-card12        leave 3DS images of card type 1 and 2 untrimmed
  --no-archives            do not look inside ZIP, RAR and 7z archives
  --no-recursive           do not scan subfolders
  --filter TEXT            keep only images whose file name contains TEXT
                           (letter case ignored)
  --dry-run                decide and log as usual, but change nothing on disk
  --jobs N                 trim, verify, restore: work on N images at once
                           (default: one per processor core, or one at a
                           time for small images; 1 works on one after
                           another); the log is in the list's order
  --json                   list, verify: print one JSON array
  --human                  list: sizes as the window shows them (4.00 KB)
  --help                   show this text
  --version                show the program's version

)";

// Where the output goes, the exit status, and the heading of the data folders that follow.
constexpr char kOutputHelp[] =
    R"(trim logs to standard output, one line per decision, and ends with the five
counters. list and romdb print only their data on standard output; their log
(the scan's lines, archive errors) goes to standard error.

Exit status: 0 without errors; 1 when an error was logged (a PATH that does
not exist among them: the other PATHs are still done), the run was stopped
with Ctrl-C, SIGTERM or SIGHUP, or standard output could not be written; 2 for
a usage error or an --output folder that does not exist (then nothing is done).

Files:
)";

}  // namespace

std::string UsageText() {
  // kOutputHelp ends with the heading "Files:", so the folder text has to come last. The first
  // piece is made a std::string because two character arrays cannot be joined with +.
  return std::string(kUsageSynopsis) + kListHelp + kRomDbHelp + kVerifyHelp + kRestoreHelp +
         kOptionsHelp + kOutputHelp + DataFilesText();
}

std::string UsageErrorText(const std::string& error) {
  return "cartwhittler-cli: " + error + "\nTry 'cartwhittler-cli --help'.\n";
}

// On success `error` is empty and `options` is filled; on failure `error` holds the reason and
// `options` is not assigned.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  if (args.empty()) {
    result.error = "missing command";
    return result;
  }
  CliOptions o;
  const std::string& cmd = args[0];
  // As the first argument these win outright: whatever follows is not looked at, not even for
  // mistakes.
  if (cmd == "--help" || cmd == "-h" || cmd == "--version") {
    o.command = cmd == "--version" ? Command::Version : Command::Help;
    result.options = o;
    return result;
  }
  const std::optional<Command> command = CommandNamed(cmd);
  if (!command) {
    result.error = "unknown command: " + cmd;
    return result;
  }
  o.command = *command;

  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as paths. After "--" everything does, including a
    // second "--".
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      o.paths.push_back(a);
      continue;
    }
    // Lets a path or a romdb filter begin with a dash: "romdb -- -x" filters by "-x".
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Ends the walk at once, so "trim --help --bogus" shows the help, while "trim --bogus --help"
    // has already failed on the unknown option.
    if (a == "--help" || a == "-h") {
      o.command = Command::Help;
      result.options = o;
      return result;
    }
    // May move `i` past a value, which the loop's own step then follows.
    result.error = TakeOption(args, i, o);
    if (!result.error.empty()) return result;
  }
  // Left until all arguments are in, since a rule may depend on a later one: "restore --fill 00
  // --unverified x" is valid although --fill comes before the option it needs.
  result.error = CheckCommandLine(o);
  if (result.error.empty()) result.options = o;
  return result;
}

}  // namespace cw::cli
