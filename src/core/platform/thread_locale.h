#pragma once

// The C library's character set for one thread, in the platform layer (see file_identity.h).

namespace cw {

// While it lives, the C library's character conversions on this thread take text as UTF-8 (where
// the system has a UTF-8 locale); the thread's former setting comes back when it goes.
class Utf8ThreadLocale {
 public:
  Utf8ThreadLocale();
  ~Utf8ThreadLocale();
  Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
  Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

 private:
  void* previous_ = nullptr;  // the system's handle of the former setting
};

}  // namespace cw
