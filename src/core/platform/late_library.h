#pragma once

#include <string>

namespace cw {

// A system library loaded the first time the program needs it instead of when it starts. Most
// runs never hash a dump or open a RAR or 7z archive, and loading those libraries (with the ones
// they need) would cost every start a few milliseconds. Once loaded, a library stays loaded.
class LateLibrary {
 public:
  // Loads the library `soname` (e.g. "libcrypto.so.3"). Throws std::system_error when it cannot
  // be loaded, its text naming the library and the loader's reason.
  explicit LateLibrary(const char* soname);

  // The library's function `name`, as a pointer of type `Fn`; throws std::system_error when the
  // library has no such function.
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Address(name));
  }

 private:
  void* Address(const char* name) const;

  std::string soname_;
  void* handle_ = nullptr;
};

}  // namespace cw
