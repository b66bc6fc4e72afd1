/*
 * Supplies the program's web addresses and looks each up again at every call, so a changed
 * environment shows at the next call.
 */
#include "app/build_settings.h"

#include <QtGlobal>

namespace cw::app {
namespace {

QString Setting(const char* name, const char* builtIn) {
  // A variable set to an empty text counts as set, so it can blank an address the build filled in.
  if (qEnvironmentVariableIsSet(name)) return qEnvironmentVariable(name);
  return QString::fromUtf8(builtIn);
}

}  // namespace

QString HomePageAddress() {
  return Setting("CW_HOME_PAGE_ADDRESS", CW_HOME_PAGE_ADDRESS);
}
QString HomePageHintAddress() {
  return Setting("CW_HOME_PAGE_HINT_ADDRESS", CW_HOME_PAGE_HINT_ADDRESS);
}
QString DonationPageAddress() {
  return Setting("CW_DONATION_PAGE_ADDRESS", CW_DONATION_PAGE_ADDRESS);
}
QString PartnerPageAddress() {
  return Setting("CW_PARTNER_PAGE_ADDRESS", CW_PARTNER_PAGE_ADDRESS);
}
QString UpdateCheckHost() {
  return Setting("CW_UPDATE_CHECK_HOST", CW_UPDATE_CHECK_HOST);
}

}  // namespace cw::app
