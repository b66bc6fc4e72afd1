#include "app/version_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

#include "core/settings/update_check.h"

namespace cw::app {
namespace {

// Time without any data moving on the connection before the request gives up.
constexpr int kTransferTimeoutMs = 5000 * 1000;
constexpr int kMaxRedirects = 5;
// The answer is a build number; a server sending more than this is not answering the question.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

struct LaterDelete {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

}  // namespace

VersionFetch FetchVersion(QNetworkAccessManager& network, const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUpdateCheckUserAgent));
  request.setRawHeader("Accept", QByteArray(kUpdateCheckAccept));
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // Redirects are followed, but never from https down to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  const std::unique_ptr<QNetworkReply, LaterDelete> reply(network.get(request));
  bool tooLarge = false;
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                   [&tooLarge, r = reply.get()](qint64 received, qint64) {
                     if (received > kMaxReplyBytes && !tooLarge) {
                       tooLarge = true;
                       r->abort();
                     }
                   });
  if (!reply->isFinished()) {
    QEventLoop wait;
    QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
  }
  VersionFetch result;
  if (!reply->isFinished()) {
    // The loop was ended from outside: the application is quitting.
    reply->disconnect();
    reply->abort();
    result.abandoned = true;
  } else if (tooLarge) {
    result.error = QCoreApplication::translate("cw::app::VersionFetch",
                                               "The reply of the update server is too large");
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else {
    result.body = reply->readAll();
  }
  return result;
}

}  // namespace cw::app
