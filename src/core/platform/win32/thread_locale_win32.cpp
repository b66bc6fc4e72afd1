// The Win32 side of the per-thread character set: the C runtime's per-thread locale, where the
// runtime knows a UTF-8 one (the universal C runtime does; the older one keeps its setting).
#include <locale.h>

#include <string>

#include "core/platform/thread_locale.h"

namespace cw {
namespace {

struct Former {
  int mode;
  std::string ctype;
};

}  // namespace

Utf8ThreadLocale::Utf8ThreadLocale() {
  const int mode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  if (mode == -1) return;
  const char* current = ::setlocale(LC_CTYPE, nullptr);
  auto* former = new Former{mode, current != nullptr ? current : "C"};
  if (::setlocale(LC_CTYPE, ".UTF-8") == nullptr) {
    ::_configthreadlocale(mode);
    delete former;
    return;
  }
  previous_ = former;
}

Utf8ThreadLocale::~Utf8ThreadLocale() {
  if (previous_ == nullptr) return;
  auto* former = static_cast<Former*>(previous_);
  ::setlocale(LC_CTYPE, former->ctype.c_str());
  ::_configthreadlocale(former->mode);
  delete former;
}

}  // namespace cw
