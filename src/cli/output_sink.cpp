/*
 * Keeps the first write failure of a stdio stream: every operation clears errno, makes its call
 * and hands the result to Check, and a later success does not clear the stored error.
 */
#include "cli/output_sink.h"

#include <cerrno>
#include <cstring>

#include "core/platform/console.h"

namespace cw::cli {

bool OutputSink::Check(bool ok) {
  // A failure that leaves errno at 0 is passed on as EIO.
  if (!ok && error_ == 0) error_ = StreamWriteError(errno != 0 ? errno : EIO);
  return error_ == 0;
}

bool OutputSink::Write(std::string_view text) {
  if (text.empty()) return !Failed();
  errno = 0;
  return Check(std::fwrite(text.data(), 1, text.size(), f_) == text.size());
}

bool OutputSink::WriteLine(std::string_view text) {
  Write(text);
  errno = 0;
  return Check(std::fputc('\n', f_) != EOF);
}

bool OutputSink::Flush() {
  errno = 0;
  return Check(std::fflush(f_) == 0);
}

bool FinishOutput(OutputSink& out, std::FILE* err) {
  if (out.Flush()) return true;
  std::fprintf(err, "cartwhittler-cli: cannot write to standard output: %s\n",
               std::strerror(out.Error()));
  std::fflush(err);
  return false;
}

}  // namespace cw::cli
