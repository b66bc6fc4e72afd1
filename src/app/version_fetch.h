#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QUrl;

namespace cw::app {

struct VersionFetch {
  QByteArray body;  // the reply's body, when the request succeeded
  QString error;    // the client's error text: no connection, time-out, an error status
  // The program is quitting (its event loops were told to end) before the reply came.
  bool abandoned = false;
};

// Asks the version endpoint with a GET and waits for the whole reply in a local event loop, so
// the windows stay usable meanwhile (their handlers may run nested inside this call).
VersionFetch FetchVersion(QNetworkAccessManager& network, const QUrl& url);

}  // namespace cw::app
