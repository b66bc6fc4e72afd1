// The portable part of the path functions: the names Windows refuses.
#include "core/platform/paths.h"

#include <array>

namespace cw {
namespace {

// The names Windows keeps for devices, in any case and with any extension. "COM" and "LPT" take a
// digit 1-9 or a superscript 1, 2 or 3.
bool IsDeviceName(std::string_view name) {
  // The part before the first dot, without the spaces Windows drops at its end.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kPlain) {
    if (upper == device) return true;
  }
  if (upper.size() < 4 || (!upper.starts_with("COM") && !upper.starts_with("LPT"))) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string FsText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string WindowsNameProblem(std::string_view name) {
  if (IsDeviceName(name)) {
    return "Windows keeps the name \"" + std::string(name.substr(0, name.find('.'))) +
           "\" for a device";
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return "Windows does not allow control characters in a name";
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return std::string("Windows does not allow the character ") + c + " in a name";
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "Windows does not allow a name that ends with a dot or a space";
  }
  return {};
}

std::string NameProblem([[maybe_unused]] std::string_view name) {
#ifdef _WIN32
  return WindowsNameProblem(name);
#else
  return {};
#endif
}

}  // namespace cw
