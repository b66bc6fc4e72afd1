/*
 * Table-driven checks of the update check's two string steps: building the request URL from a
 * host, and turning the reply body into either a log line or a message for the user.
 */
#include "core/settings/update_check.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(UpdateCheckUrl, BareHostIsAskedOverHttpsAndAnAddressWithSchemeAsGiven) {
  struct Case {
    const char* host;
    const char* url;
  };
  // An empty host gives an empty URL, not a bare path. One trailing slash is dropped, so the path
  // never starts with "//apps", while a port such as ":444" is kept.
  const Case cases[] = {
      {"", ""},
      {"updates.example.org",
       "https://updates.example.org/apps/versioncheck.php?app=Cartwhittler3"},
      {"updates.example.org/",
       "https://updates.example.org/apps/versioncheck.php?app=Cartwhittler3"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/apps/versioncheck.php?app=Cartwhittler3"},
      {"https://h.example:444/", "https://h.example:444/apps/versioncheck.php?app=Cartwhittler3"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateCheckUrl(c.host), c.url) << c.host;
}

TEST(ReadVersionReply, ComparesTheBodyLetterForLetter) {
  struct Case {
    std::string body;
    std::string log;
    std::string message;
  };
  // Each row fills either the log or the message, never both. Only an exact "311" counts as up to
  // date.
  const Case cases[] = {
      {"", "Couldn't check for new version", ""},
      {"311", "You have the latest version", ""},
      {"312", "", "New version found! Build 312 is available"},
      // A line end or a blank is part of the number the user is told about.
      {"311\r\n", "", "New version found! Build 311\r\n is available"},
      {" 311", "", "New version found! Build  311 is available"},
      // The body is 8-bit text.
      {"3\xE9", "", "New version found! Build 3\xC3\xA9 is available"},
  };
  for (const Case& c : cases) {
    const VersionReply r = ReadVersionReply(c.body);
    EXPECT_EQ(r.logLine, c.log) << c.body;
    EXPECT_EQ(r.message, c.message) << c.body;
    // The home page flag must follow the message: set for "312", clear for "311" and for an empty
    // body.
    EXPECT_EQ(r.openHomePage, !c.message.empty()) << c.body;
  }
}

}  // namespace
}  // namespace cw
