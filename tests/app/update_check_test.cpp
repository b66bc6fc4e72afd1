// The update check against a version endpoint served by the test itself on 127.0.0.1.
#include <QAction>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <utility>

#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/options_menu.h"
#include "app_test_support.h"
#include "core/platform/user_store.h"

using cw::app::MainWindow;
using cw::test::FakeDialogs;

namespace {

constexpr char kHomePage[] = "https://home.example/cartwhittler";

// Answers the requests with the given replies in turn (the last one again for any further
// request) and keeps the requests it was sent. Replies can be held back until Release().
class VersionServer : public QObject {
 public:
  // Consumed from the front by Release() while more than one is left. With none at all, a request
  // gets no bytes and its connection is closed.
  QList<QByteArray> replies;
  bool holdReplies = false;
  QList<QByteArray> requests;

  // Runs on the test's own thread, so requests are read and answered only while some event loop
  // runs, such as the one the update check waits in.
  VersionServer() {
    // No port is given, so the system picks a free one and Address() reads it back.
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          buffers_[socket] += socket->readAll();
          // A request may arrive in pieces. Nothing is recorded or answered before the blank line
          // that ends its headers.
          if (!buffers_[socket].contains("\r\n\r\n")) return;
          // take() also drops the buffer, so no text is left under this socket's pointer.
          requests.append(buffers_.take(socket));
          waiting_.append(socket);
          if (!holdReplies) Release();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
  }
  void Release() {
    // The list is emptied before the loop, so each socket is answered once and a second Release()
    // finds only newer ones.
    for (QTcpSocket* socket : std::exchange(waiting_, {})) {
      // With a redirect and a 200 reply, the first request takes the redirect; the 200 reply then
      // stays in the list for every later request.
      socket->write(replies.size() > 1 ? replies.takeFirst() : replies.value(0));
      // Closes only after the pending bytes are written; the disconnected signal then deletes the
      // socket.
      socket->disconnectFromHost();
    }
  }
  // A reply with that status line and body.
  static QByteArray Reply(const QByteArray& status, const QByteArray& body,
                          const QByteArray& extraHeaders = {}) {
    // `extraHeaders` is followed directly by the blank line, so each header in it must bring its
    // own "\r\n".
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  }

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QList<QTcpSocket*> waiting_;
};

// `w` is declared last and so destroyed first, before the dialogs and the store it was given. The
// tests set CW_UPDATE_CHECK_HOST before making a Window.
struct Window {
  FakeDialogs dialogs;
  cw::MemoryUserStore store;
  MainWindow w;

  Window() {
    w.SetDialogs(dialogs);
    w.SetUserStore(store);
    w.FormCreate({});
    w.show();
  }
};

// A port on which nothing listens.
quint16 ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  // Read while the probe still listens: after close() serverPort() gives 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void replies_data();
  void replies();
  void requestAsksTheEndpoint();
  void windowStaysResponsiveWhileWaiting();
  void quittingWhileWaitingEndsTheCheck();
  void startUpCheckFollowsTheOption();
  void buildWithoutHostSendsNothing();
};

void UpdateCheckTest::initTestCase() {
  qputenv("CW_HOME_PAGE_ADDRESS", kHomePage);
}

// Runs after each test and each row of replies(), so none inherits the address of a server that is
// gone. The home page address stays set for the whole run.
void UpdateCheckTest::cleanup() {
  qunsetenv("CW_UPDATE_CHECK_HOST");
}

void UpdateCheckTest::replies_data() {
  QTest::addColumn<QList<QByteArray>>("replies");  // none: nothing listens
  QTest::addColumn<QStringList>("log");
  QTest::addColumn<QString>("message");  // the message box; "~text": one containing the text
  QTest::addColumn<bool>("homePageOpened");
  const QString checking = QStringLiteral("Checking for new version..");
  const QString newer = QStringLiteral("New version found! Build 312 is available");
  // The location has no host, so the follow-up request comes back to the same server and takes its
  // next reply.
  const QByteArray redirect =
      VersionServer::Reply("302 Found", "", "Location: /apps/versioncheck.php?moved=1\r\n");
  using Replies = QList<QByteArray>;
  QTest::newRow("latest") << Replies{VersionServer::Reply("200 OK", "311")}
                          << QStringList{checking, "You have the latest version"} << QString()
                          << false;
  QTest::newRow("newer") << Replies{VersionServer::Reply("200 OK", "312")} << QStringList{checking}
                         << newer << true;
  // The body counts as sent, line end included: "311\r\n" is not taken for 311, and the message
  // shows it unchanged.
  QTest::newRow("line end") << Replies{VersionServer::Reply("200 OK", "311\r\n")}
                            << QStringList{checking}
                            << QStringLiteral("New version found! Build 311\r\n is available")
                            << true;
  QTest::newRow("empty") << Replies{VersionServer::Reply("200 OK", "")}
                         << QStringList{checking, "Couldn't check for new version"} << QString()
                         << false;
  // The body is the one that means "latest" above, so this row shows that the status decides
  // before the body is looked at.
  QTest::newRow("not found") << Replies{VersionServer::Reply("404 Not Found", "311")}
                             << QStringList{checking} << QStringLiteral("~Not Found") << false;
  QTest::newRow("redirected") << Replies{redirect, VersionServer::Reply("200 OK", "312")}
                              << QStringList{checking} << newer << true;
  // A single reply is never used up, so every followed redirect meets another one until the check
  // gives up.
  QTest::newRow("endless redirects")
      << Replies{redirect} << QStringList{checking} << QStringLiteral("~redirect") << false;
  QTest::newRow("oversized") << Replies{VersionServer::Reply("200 OK", QByteArray(200000, '3'))}
                             << QStringList{checking} << QStringLiteral("~too large") << false;
  QTest::newRow("refused") << Replies{} << QStringList{checking}
                           << QStringLiteral("~Connection refused") << false;
}

// Results are compared right after trigger(), without waiting, so this relies on the check
// returning only once it has ended.
void UpdateCheckTest::replies() {
  QFETCH(QList<QByteArray>, replies);
  QFETCH(QStringList, log);
  QFETCH(QString, message);
  QFETCH(bool, homePageOpened);
  VersionServer server;
  server.replies = replies;
  const QString address = replies.isEmpty()
                              ? QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort())
                              : server.Address();
  qputenv("CW_UPDATE_CHECK_HOST", address.toUtf8());
  Window win;
  win.w.ui().CheckForUpdatesAction->trigger();

  QCOMPARE(win.w.LogLines(), log);
  if (message.isEmpty()) {
    QCOMPARE(win.dialogs.messages, QStringList());
  } else if (message.startsWith(QLatin1Char('~'))) {
    // Ends the test on a mismatch, so messages[0] below is read only when it exists.
    QCOMPARE(win.dialogs.messages.size(), 1);
    QVERIFY2(win.dialogs.messages[0].contains(message.mid(1), Qt::CaseInsensitive),
             qPrintable(win.dialogs.messages[0]));
  } else {
    QCOMPARE(win.dialogs.messages, QStringList{message});
  }
  QCOMPARE(win.dialogs.opened, homePageOpened ? QStringList{kHomePage} : QStringList());
}

void UpdateCheckTest::requestAsksTheEndpoint() {
  VersionServer server;
  server.replies = {VersionServer::Reply("200 OK", "311")};
  qputenv("CW_UPDATE_CHECK_HOST", server.Address().toUtf8());
  Window win;
  win.w.CheckForUpdatesClick();
  QCOMPARE(server.requests.size(), 1);
  // Splitting at '\n' leaves the '\r' on each line, which is why the expected lines end with it.
  const QList<QByteArray> lines = server.requests[0].split('\n');
  QCOMPARE(lines[0], QByteArray("GET /apps/versioncheck.php?app=Cartwhittler3 HTTP/1.1\r"));
  QVERIFY(lines.contains("User-Agent: Cartwhittler\r"));
  QVERIFY(lines.contains("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r"));
  // A second check asks again.
  win.w.CheckForUpdatesClick();
  QCOMPARE(server.requests.size(), 2);
}

void UpdateCheckTest::windowStaysResponsiveWhileWaiting() {
  VersionServer server;
  server.replies = {VersionServer::Reply("200 OK", "311")};
  server.holdReplies = true;
  qputenv("CW_UPDATE_CHECK_HOST", server.Address().toUtf8());
  Window win;
  bool typedWhileWaiting = false;
  // While the check waits, the window takes input; then the server answers.
  QTimer poll;
  // Called from within CheckForUpdatesClick(), by the event loop it waits in. Ticks before the
  // request has arrived do nothing.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (server.requests.isEmpty()) return;
    poll.stop();
    win.w.FilterChange(QStringLiteral("typed"));
    typedWhileWaiting = win.w.session().FilterText() == "typed";
    server.Release();
  });
  // Must start before the click, which does not return until the server has answered.
  poll.start(5);
  win.w.CheckForUpdatesClick();
  QVERIFY(typedWhileWaiting);
  QCOMPARE(win.w.LogLines(),
           QStringList({"Checking for new version..", "You have the latest version"}));
}

void UpdateCheckTest::quittingWhileWaitingEndsTheCheck() {
  VersionServer server;
  server.replies = {VersionServer::Reply("200 OK", "312")};
  server.holdReplies = true;
  qputenv("CW_UPDATE_CHECK_HOST", server.Address().toUtf8());
  Window win;
  // The program is told to quit (its last window closed) while the check waits.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (server.requests.isEmpty()) return;
    poll.stop();
    // Makes the running event loops return, the check's among them, although the reply is still
    // held back.
    QCoreApplication::exit(0);
  });
  poll.start(5);
  win.w.CheckForUpdatesClick();
  // Neither a result nor a failure is logged, and the held reply, which would announce build 312,
  // opens no message box.
  QCOMPARE(win.w.LogLines(), QStringList({"Checking for new version.."}));
  QVERIFY(win.dialogs.messages.isEmpty());
  server.Release();
  // Let event loops run again for the tests that follow: the application's own loop clears the
  // quit request when it ends.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

void UpdateCheckTest::startUpCheckFollowsTheOption() {
  VersionServer server;
  server.replies = {VersionServer::Reply("200 OK", "311")};
  qputenv("CW_UPDATE_CHECK_HOST", server.Address().toUtf8());
  {
    // The block ends this window before the second one is made with a store of its own, so the
    // option is on there too until trigger() switches it off.
    Window on;  // the option is on by default
    QVERIFY(on.w.options().CheckforNewVersion->isChecked());
    on.w.CheckVersionOnStartUp();
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(on.w.LogLines(),
             QStringList({"Checking for new version..", "You have the latest version"}));
  }
  Window off;
  off.w.options().CheckforNewVersion->trigger();
  off.w.CheckVersionOnStartUp();
  // Gives a request sent by mistake time to arrive. The count of 1 below is the first window's
  // request.
  QTest::qWait(50);
  QCOMPARE(server.requests.size(), 1);
  QCOMPARE(off.w.LogLines(), QStringList());
}

// Without a host the start-up check stays silent, while a check asked for from the menu reports in
// the log that it failed, without a message box.
void UpdateCheckTest::buildWithoutHostSendsNothing() {
  qputenv("CW_UPDATE_CHECK_HOST", "");
  Window win;
  win.w.CheckVersionOnStartUp();
  QCOMPARE(win.w.LogLines(), QStringList());
  win.w.ui().CheckForUpdatesAction->trigger();
  QCOMPARE(win.w.LogLines(),
           QStringList({"Checking for new version..", "Couldn't check for new version"}));
  QVERIFY(win.dialogs.messages.isEmpty());
}

QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
