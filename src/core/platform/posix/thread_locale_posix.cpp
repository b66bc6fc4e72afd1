// The POSIX side of the per-thread character set: a locale object of the C library.
#include <locale.h>

#include <initializer_list>

#include "core/platform/thread_locale.h"

namespace cw {
namespace {

locale_t Utf8Locale() {
  static const locale_t loc = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      const locale_t l = ::newlocale(LC_CTYPE_MASK, name, nullptr);
      if (l != nullptr) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return loc;
}

}  // namespace

Utf8ThreadLocale::Utf8ThreadLocale() {
  if (const locale_t utf8 = Utf8Locale(); utf8 != nullptr) previous_ = ::uselocale(utf8);
}

Utf8ThreadLocale::~Utf8ThreadLocale() {
  if (previous_ != nullptr) ::uselocale(static_cast<locale_t>(previous_));
}

}  // namespace cw
