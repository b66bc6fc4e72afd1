/*
 * Loads a shared library with dlopen and finds its functions with dlsym, turning a failure of
 * either into a std::system_error that carries the loader's message.
 */
#include "core/platform/late_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <system_error>

namespace cw {
namespace {

[[noreturn]] void ThrowLoadError(const std::string& what) {
  const char* reason = dlerror();
#ifdef ELIBACC
  constexpr int kCode = ELIBACC;
#else
  constexpr int kCode = ENOENT;
#endif
  throw std::system_error(kCode, std::generic_category(),
                          what + (reason != nullptr ? std::string(": ") + reason : std::string()));
}

}  // namespace

LateLibrary::LateLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) ThrowLoadError("Cannot load " + soname_);
}

void* LateLibrary::Address(const char* name) const {
  // Clears any older message, so that the reason given below belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) ThrowLoadError("Cannot find " + std::string(name) + " in " + soname_);
  return address;
}

}  // namespace cw
