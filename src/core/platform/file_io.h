#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/platform/file_identity.h"
#include "core/platform/paths.h"

namespace cw {

// An open file, closed on destruction. I/O failures are thrown as std::system_error whose
// message is the system's error text. The system's handle stays inside the platform layer.
class File {
 public:
  File() = default;
  File(File&& other) noexcept : handle_(other.Release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  static File OpenRead(const std::string& path);
  // An existing file, for changing its length.
  static File OpenWrite(const std::string& path);

  enum class Mode {
    Read,        // a file (or a folder, to hold a lock on it)
    ReadStream,  // a file or a pipe, read from start to end with Read (a pipe is waited for)
    ReadWrite,
    Folder,         // only a folder, to hold a lock on it or sync its listing
    CreatePrivate,  // a new file only this user may read; fails when the name is taken
  };
  // Opens without raising: an empty File, and `error` set, on failure. A pipe is waited for only
  // as a ReadStream. Without `followLinks` a path whose last part is a link fails.
  static File TryOpen(const std::string& path, Mode mode, bool followLinks, int& error);

  bool IsOpen() const { return handle_ != kNoHandle; }
  void Close();

  std::int64_t Size() const;
  // The status of the open file (kind, size, identity, times, owner). Throws on failure.
  PathInfo Info() const;
  FileIdentity Identity() const { return Info().identity; }
  // Reads up to `count` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t count) const;
  // Reads up to `count` bytes at the current position, which moves past them; 0 at the end.
  std::size_t Read(void* buf, std::size_t count) const;
  // Reads `count` bytes at `offset`; bytes past the end of the file read as zero.
  void ReadZeroFilled(std::int64_t offset, void* buf, std::size_t count) const;
  // Writes at the current position, which moves past what was written.
  void WriteAll(const void* buf, std::size_t count) const;
  // Writes at `offset`; the current position stays.
  void WriteAt(std::int64_t offset, const void* buf, std::size_t count) const;
  void Truncate(std::int64_t length) const;
  void Sync() const;
  // Tells the system the file is about to be read from start to end (a hint; never fails).
  void AdviseSequential() const noexcept;
  // Sets the time of the last change of the content; false when the file system refuses.
  bool SetModifiedTime(std::int64_t seconds, std::int64_t nanoseconds) const noexcept;
  // Takes away the right to write the file from everyone; false when the file system refuses.
  bool SetReadOnly() const noexcept;
  // An exclusive advisory lock, held until the file is closed. TryLock does not wait.
  enum class LockResult { Locked, InUse, Failed };
  LockResult TryLock() const;
  // Waits for the lock; throws on failure.
  void Lock() const;

 private:
  friend struct NativeFile;  // the system's side (posix/ or win32/native_file.h)
  static constexpr std::intptr_t kNoHandle = -1;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t Release();
  std::intptr_t handle_ = kNoHandle;
};

// The category of the errors the platform layer throws: errno values with the system's texts
// (the generic category here; on Windows it also says when another program holds a file open).
const std::error_category& PlatformErrorCategory();
[[noreturn]] void ThrowErrno(int err);

// The path names an existing folder (symbolic links followed). Never raises.
bool DirectoryExistsQuiet(const std::string& path);
// The path names an existing regular file (links followed; not a folder, pipe or device).
bool FileExists(const std::string& path);
// The path names something that exists but is neither a folder nor a regular file (a FIFO, a
// socket, a device; links followed).
bool IsOtherFileType(const std::string& path);
// The folder part of the path is an existing folder and the path an existing file.
bool IsPresent(const std::string& path);
// Size of the file from its directory entry, 0 when it cannot be read.
std::int64_t FileSizeOrZero(const std::string& path);
// A path as given, made absolute against the current folder when it is relative. "." and ".."
// parts are resolved by spelling where that names the same file the system would find.
std::string AbsolutePath(const std::string& path);
// Both paths exist and name the same file or folder (their identities are equal).
bool SameFileIdentity(const std::string& a, const std::string& b);
// A key for the place a path names, whether or not a file stands there: the identity of its
// nearest existing folder and the rest of the path below that folder. Two spellings of one place
// (a linked folder, "." and ".." parts, doubled slashes) give one key.
std::string PlaceKey(const std::string& path);
// PlaceKey for many paths that mostly share a folder, one after another: the key of the last
// folder looked at is kept, so a run over a folder's entries stats the folder once. For keys that
// only order work: a folder replaced meanwhile keeps its old key here.
class PlaceKeys {
 public:
  std::string Of(const std::string& path);

 private:
  std::string folder_;
  std::string folderKey_;  // empty while no folder is kept
};

// The name pattern of every temporary file the program writes: "." + the final name (cut to 180
// bytes) + ".cwpart-" + six characters that mkstemp fills in, beside the final file.
std::string TempFilePattern(const std::string& finalPath);
// Whether a file name (without folder) follows that pattern.
bool IsTempFileName(std::string_view name);

// An exclusive advisory lock (flock) on an existing file, taken without waiting and held until
// the object goes. Runs of this program take it on an image for the whole of its work, and on
// their temporary files while they write them.
class FileLock {
 public:
  enum class Result { Locked, InUse, CannotOpen };
  FileLock() = default;
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;

  // Locks the file `path` names (links followed). InUse when another open file holds the lock.
  Result TryLock(const std::string& path);
  bool Held() const { return file_.IsOpen(); }
  // The locked file is still the one `path` names (it was not replaced or removed meanwhile).
  bool StillNames(const std::string& path) const;
  void Unlock() { file_.Close(); }

 private:
  File file_;
};

// Removes the temporary files of our pattern in `folder` that no running program holds (a run that
// was killed left them). Only regular files owned by this user are taken. Returns the paths
// removed.
std::vector<std::string> RemoveStaleTempFiles(const std::string& folder);

// The prefix of the private folders a dry run unpacks into, under the temporary folder.
constexpr char kScratchFolderPrefix[] = "cartwhittler-";
// The file inside each such folder that proves it ours, and its whole content. A folder that merely
// looks like one (a user's "cartwhittler-master" checkout) has no such file.
constexpr char kScratchMarkerName[] = ".cartwhittler-scratch";
constexpr char kScratchMarkerText[] = "Cartwhittler scratch folder, removed when its run ends\n";
// Writes the marker into `folder` (a new file, never through a link); false when it cannot.
bool MarkScratchFolder(const std::string& folder);
// Removes the scratch folders under `tempFolder` that a killed run left: named with our prefix
// and six characters, a real folder owned by this user that holds our marker (a regular file with
// exactly our text), and not held by a running run (each keeps a lock on its own while it exists).
// Anything else is left alone.
void RemoveStaleScratchFolders(const std::string& tempFolder);

// A file being written under a temporary name in its destination folder, locked while it is
// written. Commit() renames it to its final name (replacing a file there); without a commit the
// temporary file is removed.
class TempFile {
 public:
  // Throws std::system_error when the file cannot be created.
  explicit TempFile(const std::string& finalPath);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const File& file() const { return file_; }
  const std::string& path() const { return tempPath_; }
  // Closes the file and renames it into place. Throws std::system_error on failure (the temporary
  // file is then removed).
  void Commit();
  // As Commit, but an existing file of the final name is never replaced: throws EEXIST then.
  void CommitNoReplace();
  // Closes and removes the temporary file.
  void Discard() noexcept;

 private:
  std::string finalPath_;
  std::string tempPath_;
  File file_;
  bool done_ = false;
  void CommitWith(bool replace);
};

// Copies the whole of `source` to `dest` through a temporary file, with the source's owner and
// group (where the system permits), permissions, extended attributes and times, flushed to disk
// before it takes its name, which it takes only when no file has it (EEXIST otherwise). A source
// whose length changes during the copy fails with EIO. Throws std::system_error on failure,
// leaving no file behind.
void CopyWholeFile(const std::string& source, const std::string& dest);

// Gives `out` the permission bits of `source` (without set-user and set-group bits, as the copy
// belongs to whoever runs the program): a private image stays private in its copy.
void KeepPermissionsOf(const File& source, const File& out);

// Copies up to `count` bytes from `in` at `offset` to the current position of `out`; returns the
// bytes copied (fewer only at the end of the input). Uses in-kernel copying where it can.
std::size_t CopyRange(const File& in, std::int64_t offset, const File& out, std::size_t count);
// Copies the `size` bytes of `in` to the current position of `out`. Throws std::system_error
// (EIO) when `in` shrank or grew meanwhile: it is then not the file that was copied.
void CopyContent(const File& in, std::int64_t size, const File& out);

}  // namespace cw
