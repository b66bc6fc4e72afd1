#pragma once

// Runs a program as a child process and collects what it writes: fork and exec here, CreateProcessW
// on Windows. Arguments are passed as they are (no shell on either system).

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwctype>
#include <mutex>
#include <thread>
#else
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <vector>

namespace cw::test {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const { return SplitLines(out); }
  std::vector<std::string> ErrLines() const { return SplitLines(err); }

  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

// A started child process, enough to interrupt it or wait for it.
struct Child {
#ifdef _WIN32
  HANDLE process = nullptr;
  DWORD id = 0;
#else
  pid_t pid = -1;
#endif
};

using OutputCallback = std::function<void(const std::string& out, const Child& child)>;

// Where Ctrl-C cannot be sent (a Windows test run with no console, as under Wine), a test ends the
// child instead and skips with this reason.
inline constexpr const char* kNoConsoleEvents =
    "no console here to send Ctrl-C through (GenerateConsoleCtrlEvent needs a shared console)";

#ifdef _WIN32

// The exit code a child gets from Kill (what a shell shows for a process killed by SIGKILL).
inline constexpr int kKilledExitCode = 137;

inline std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument quoted so that the child's CommandLineToArgvW (and the C runtime) gives it back
// exactly: backslashes count only before a quote.
inline void AppendQuotedArgument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // doubled before the closing quote
  line += L'"';
}

inline std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  AppendQuotedArgument(line, Widen(program));
  for (const std::string& a : args) AppendQuotedArgument(line, Widen(a));
  return line;
}

// This process's environment with the entries of `env` ("NAME=value") added or put in place of
// those of the same name (names compared ignoring case, as Windows does).
inline std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  const auto nameOf = [](const std::wstring& entry) {
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
  };
  std::vector<std::wstring> added;
  for (const std::string& e : env) added.push_back(Widen(e));
  std::wstring block;
  wchar_t* const strings = ::GetEnvironmentStringsW();
  for (const wchar_t* p = strings; p != nullptr && *p != L'\0'; p += std::wcslen(p) + 1) {
    const std::wstring entry = p;
    bool replaced = false;
    for (const std::wstring& a : added) replaced = replaced || nameOf(a) == nameOf(entry);
    if (!replaced) block.append(entry).push_back(L'\0');
  }
  if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
  for (const std::wstring& a : added) block.append(a).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// Handles a child is given are made inheritable only while it is created, one child at a time,
// so that a child started at the same time from another thread cannot hold them open.
inline std::mutex& ChildCreationLock() {
  static std::mutex lock;
  return lock;
}

// Starts `program` with standard output and error on the handles given (made inheritable here),
// standard input on NUL, in a process group of its own so that a console event can reach it
// alone. In `folder` when it is not empty.
inline Child CreateChild(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, HANDLE out, HANDLE err,
                         const std::string& folder = {}) {
  std::lock_guard<std::mutex> hold(ChildCreationLock());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  ::SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  ::SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  std::wstring line = CommandLine(program, args);
  std::wstring environment = EnvironmentBlock(env);
  const std::wstring wideFolder = Widen(folder);
  PROCESS_INFORMATION info{};
  const BOOL made =
      ::CreateProcessW(Widen(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, environment.data(),
                       wideFolder.empty() ? nullptr : wideFolder.c_str(), &start, &info);
  ::SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err, HANDLE_FLAG_INHERIT, 0);
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
  if (!made) return {};
  ::CloseHandle(info.hThread);
  return {info.hProcess, info.dwProcessId};
}

// Reads a pipe to its end, calling `grew` with everything read so far after each piece.
inline void ReadPipe(HANDLE pipe, std::string& text, const std::function<void()>& grew = {}) {
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) {
    text.append(buf, n);
    if (grew) grew();
  }
}

// Waits for a child and closes its handle: its exit code.
inline int WaitProcess(const Child& child) {
  if (child.process == nullptr) return -1;
  ::WaitForSingleObject(child.process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.process, &code);
  ::CloseHandle(child.process);
  return static_cast<int>(code);
}

inline ProcessResult RunChild(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const OutputCallback& onOutput,
                              const std::string& folder) {
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, nullptr, 0)) return {};
  if (!::CreatePipe(&errRead, &errWrite, nullptr, 0)) {
    ::CloseHandle(outRead);
    ::CloseHandle(outWrite);
    return {};
  }
  const Child child = CreateChild(program, args, env, outWrite, errWrite, folder);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  ProcessResult r;
  if (child.process == nullptr) {
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    r.exitCode = 127;
    return r;
  }
  std::thread errors([&] { ReadPipe(errRead, r.err); });
  ReadPipe(outRead, r.out, [&] {
    if (onOutput) onOutput(r.out, child);
  });
  errors.join();
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  r.exitCode = WaitProcess(child);
  return r;
}

// Starts a program with its standard output and error going to the file `output`.
inline Child StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, const std::string& output) {
  HANDLE file = ::CreateFileW(Widen(output).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const Child child = CreateChild(program, args, env, file, file);
  ::CloseHandle(file);
  return child;
}

// Whether the child has ended (its handle stays open for WaitProcess).
inline bool HasEnded(const Child& child) {
  return ::WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0;
}

// What Ctrl-C at the console does to a program: a console control event (Ctrl-Break, the one
// that can be sent to a process group of its own). False when the system could not send it.
inline bool Interrupt(const Child& child) {
  return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.id) != 0;
}

// Ends the child at once, as a kill by the system would.
inline bool Kill(const Child& child) {
  return ::TerminateProcess(child.process, kKilledExitCode) != 0;
}

// Runs a program whose standard output is a pipe nobody reads any more (its reading end closed
// before the start). Windows has no SIGPIPE: a write there fails, as where SIGPIPE is ignored.
inline ProcessResult RunProcessIntoClosedPipe(const std::string& program,
                                              const std::vector<std::string>& args,
                                              bool /*ignoreSigpipe*/) {
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, nullptr, 0)) return {};
  ::CloseHandle(outRead);
  if (!::CreatePipe(&errRead, &errWrite, nullptr, 0)) {
    ::CloseHandle(outWrite);
    return {};
  }
  const Child child = CreateChild(program, args, {}, outWrite, errWrite);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  ProcessResult r;
  ReadPipe(errRead, r.err);
  ::CloseHandle(errRead);
  r.exitCode = WaitProcess(child);
  return r;
}

#else

inline constexpr int kKilledExitCode = 128 + SIGKILL;

// In a forked child: adds the environment entries and becomes the program (exit 127 if it can't).
[[noreturn]] inline void ExecChild(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env) {
  for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

inline ProcessResult RunChild(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const OutputCallback& onOutput,
                              const std::string& folder) {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    ExecChild(program, args, env);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProcessResult r;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      if (i == 0 && onOutput) onOutput(r.out, Child{pid});
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Starts a program with arguments and extra environment entries, its standard output and error
// going to the file `output` (WaitProcess collects it).
inline Child StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, const std::string& output) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(127);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
    ExecChild(program, args, env);
  }
  return {pid};
}

// Waits for a process StartProcess started: its exit code, or 128 + the signal that ended it.
inline int WaitProcess(const Child& child) {
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the child has ended; an ended child is collected (WaitProcess must not follow).
inline bool HasEnded(const Child& child) {
  int status = 0;
  return ::waitpid(child.pid, &status, WNOHANG) == child.pid;
}

// Ctrl-C at the terminal: SIGINT.
inline bool Interrupt(const Child& child) {
  return ::kill(child.pid, SIGINT) == 0;
}

inline bool Kill(const Child& child) {
  return ::kill(child.pid, SIGKILL) == 0;
}

// Runs a program whose standard output is a pipe nobody reads any more (its reading end closed
// before the start), with SIGPIPE left at its default action or ignored (as some parents start
// their children).
inline ProcessResult RunProcessIntoClosedPipe(const std::string& program,
                                              const std::vector<std::string>& args,
                                              bool ignoreSigpipe) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  ::close(outPipe[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[1]);
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    ::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
    ExecChild(program, args, {});
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProcessResult r;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(errPipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

#endif

// Runs a program with arguments and extra environment entries ("NAME=value"), collecting its
// output. `onOutput` sees standard output as it grows, with the child (to interrupt it).
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {},
                                const OutputCallback& onOutput = {}) {
  return RunChild(program, args, env, onOutput, {});
}

// As RunProcess, with `folder` as the child's current folder.
inline ProcessResult RunProcessIn(const std::string& folder, const std::string& program,
                                  const std::vector<std::string>& args,
                                  const std::vector<std::string>& env = {}) {
  return RunChild(program, args, env, {}, folder);
}

}  // namespace cw::test
