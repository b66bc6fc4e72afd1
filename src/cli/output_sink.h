#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cw::cli {

// A stream the program's results go to, with every write checked: a full disk or a closed pipe
// must not pass for a finished listing. The first failure's errno is kept.
class OutputSink {
 public:
  explicit OutputSink(std::FILE* f) : f_(f) {}

  std::FILE* file() const { return f_; }
  // False once any write has failed.
  bool Write(std::string_view text);
  bool WriteLine(std::string_view text);
  bool Flush();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  bool Check(bool ok);

  std::FILE* f_;
  int error_ = 0;
};

// Flushes `out` and, when anything written to it failed, says so on `err` as
// "cartwhittler-cli: cannot write to standard output: REASON". False when it failed.
bool FinishOutput(OutputSink& out, std::FILE* err);

}  // namespace cw::cli
