#pragma once

#include <QString>

namespace cw::app {

// Web addresses are settings of the build (CMake cache variables of the same names). An
// environment variable of the same name, when set, takes the build's place, so that tests can
// point the program at their own server. An empty address leaves its link out.
QString HomePageAddress();      // CW_HOME_PAGE_ADDRESS
QString HomePageHintAddress();  // CW_HOME_PAGE_HINT_ADDRESS
QString DonationPageAddress();  // CW_DONATION_PAGE_ADDRESS
QString PartnerPageAddress();   // CW_PARTNER_PAGE_ADDRESS
// The host the update check asks (CW_UPDATE_CHECK_HOST); empty: the build sends no request.
QString UpdateCheckHost();

}  // namespace cw::app
