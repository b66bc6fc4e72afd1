#pragma once

#include <string>
#include <string_view>

namespace cw {

// The version endpoint: asked for the newest build number, it answers with the number alone.
inline constexpr char kUpdateCheckPath[] = "/apps/versioncheck.php?app=Cartwhittler3";
// This program's build number as the endpoint writes it, made of the version (3.11 -> 311).
extern const char kBuildNumber[];
inline constexpr char kUpdateCheckUserAgent[] = "Cartwhittler";
inline constexpr char kUpdateCheckAccept[] =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

inline constexpr char kCheckingForNewVersion[] = "Checking for new version..";
inline constexpr char kCouldNotCheckForNewVersion[] = "Couldn't check for new version";
inline constexpr char kLatestVersion[] = "You have the latest version";

// The address to ask, or empty text when the build names no host. A host written with a scheme
// ("http://127.0.0.1:8080") is taken as given; a bare host name is asked over https.
std::string UpdateCheckUrl(std::string_view host);

// What the program does with the body of the endpoint's reply.
struct VersionReply {
  std::string logLine;        // a line for the activity log, or empty
  std::string message;        // a message box text, or empty
  bool openHomePage = false;  // open the home page once the message box is closed
};

// The body is read as Windows-1252 text and compared with the build number letter for letter
// (nothing is trimmed): empty means the check failed, the build number means this is the newest
// build, anything else is taken as the number of a newer one.
VersionReply ReadVersionReply(std::string_view body);

}  // namespace cw
