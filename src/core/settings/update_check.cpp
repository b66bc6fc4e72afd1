/*
 * Builds the address for the version check and turns the reply's body into texts to show.
 */
#include "core/settings/update_check.h"

#include "core/base/text_util.h"

namespace cw {

const char kBuildNumber[] = CW_BUILD_NUMBER;

std::string UpdateCheckUrl(std::string_view host) {
  if (host.empty()) return {};
  std::string base(host);
  if (base.find("://") == std::string::npos) base = "https://" + base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The path brings its own leading slash, hence the trimming above.
  return base + kUpdateCheckPath;
}

VersionReply ReadVersionReply(std::string_view body) {
  const std::string text = AnsiToUtf8(body);
  if (text.empty()) return {kCouldNotCheckForNewVersion, {}, false};
  // For build 311, "311" ends here, while "312" is announced as new.
  if (text == kBuildNumber) return {kLatestVersion, {}, false};
  return {{}, "New version found! Build " + text + " is available", true};
}

}  // namespace cw
