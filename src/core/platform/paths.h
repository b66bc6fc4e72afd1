#pragma once

// Path functions of the platform layer (see file_identity.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_identity.h"

namespace cw {

enum class PathKind { File, Folder, Link, Other };

// What a path names, as one status call tells it.
struct PathInfo {
  PathKind kind = PathKind::Other;  // Link only when links are not followed
  std::int64_t size = 0;
  FileIdentity identity;
  std::int64_t modifiedNs = 0;  // last change of the content, nanoseconds since 1970
  std::int64_t changedNs = 0;   // last change of the content or the attributes
  bool ownedByUser = false;     // owned by the user this program runs as
};

// The status of what `path` names (links followed unless `followLinks` is false); nothing, and
// `*error` set when given, when it cannot be read.
std::optional<PathInfo> StatPath(const std::string& path, bool followLinks = true,
                                 int* error = nullptr);

// The names in `folder` ("." and ".." left out), in listing order; nothing, and `*error` set when
// given, when it cannot be read.
std::optional<std::vector<std::string>> ListFolder(const std::string& folder, int* error = nullptr);

// Each returns 0 or an errno value.
int MakeFolder(const std::string& path);
// Only an empty folder.
int RemoveFolder(const std::string& path);
int RemoveFile(const std::string& path);
// Replaces a file of the name `to`.
int RenameReplace(const std::string& from, const std::string& to);
// Renames without replacing an existing file (EEXIST when `to` exists).
int RenameNoReplace(const std::string& from, const std::string& to);

// Whether this user may write to the file `path` names.
bool IsWritable(const std::string& path);
// Makes what is in the folder's listing reach the disk (a name just given). Throws
// std::system_error on failure.
void SyncFolder(const std::string& folder);

// Whether the path names its place without the current folder: "/..." here; on Windows a drive
// and its root ("C:\...", "C:/...") or a network share ("\\server\share\...").
bool IsAbsolutePath(std::string_view path);

// UTF-8 text as a path of the standard library and back, never through the system's narrow code
// page (which on Windows need not be UTF-8).
std::filesystem::path FsPath(std::string_view utf8);
std::string FsText(const std::filesystem::path& path);

// Why Windows would refuse a file named `name` (one part of a path, UTF-8), or would give the file
// another name than this: a device's name ("CON", "nul.txt", "COM1"...), one of the characters
// <>:"/\|?* or a control character, or a dot or a space at its end. Empty when it takes it.
std::string WindowsNameProblem(std::string_view name);
// Why this system refuses to write a file named `name`: WindowsNameProblem on Windows; empty
// here, where the system itself answers for the rest (a name with '/' is no one name).
std::string NameProblem(std::string_view name);

// The system's folder for temporary files ($TMPDIR, else /tmp), as the system spells it.
std::string TempFolder();
// Makes a new folder, private to this user, named `prefix` and six characters under `base`;
// returns its path, or empty text when none can be made.
std::string MakeTempFolder(const std::string& base, const std::string& prefix);

}  // namespace cw
