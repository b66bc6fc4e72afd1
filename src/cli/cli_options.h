#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cw::cli {

enum class Command { Trim, List, Info, RomDb, Verify, Restore, Help, Version };

struct CliOptions {
  Command command = Command::Help;
  std::optional<std::string> outputDir;
  bool backup = false;
  bool overwrite = false;
  bool removeSceneNumbers = false;
  bool skipDsi = false;
  bool skip3dsCard12 = false;
  bool noArchives = false;
  bool noRecursive = false;
  std::optional<std::string> filter;  // --filter TEXT, or the FILTER of romdb
  bool dryRun = false;
  bool json = false;                // data as one JSON array instead of tab-separated lines
  bool human = false;               // list: sizes as the window shows them, not in bytes
  std::vector<std::string> dats;    // --dat FILE, in order (files or folders)
  bool unverified = false;          // restore --unverified: also pad images no list knows
  std::optional<std::string> fill;  // restore --fill 00|FF (with --unverified)
  bool verify = false;              // trim --verify
  bool quick = false;               // verify --quick: archive entries from their archive's records
  std::optional<std::string> jobs;  // trim, verify, restore --jobs N: entries worked on at once
  // The number --jobs gives once the command line is checked; 0 when not given (one per core).
  unsigned jobCount = 0;
  std::vector<std::string> paths;
};

struct ParseResult {
  std::optional<CliOptions> options;
  std::string error;  // set when options is empty: one line saying what is wrong
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();
// What a usage error prints on standard error: the error, then where to find the usage.
std::string UsageErrorText(const std::string& error);

}  // namespace cw::cli
