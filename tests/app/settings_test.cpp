// The options kept between runs: the QSettings store, and the main window loading them at start
// and saving them at close. Every store here lives in a temporary folder.
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <thread>

#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/options_menu.h"
#include "app/qsettings_user_store.h"
#include "app_test_support.h"
#include "core/settings/settings_store.h"

using cw::CartwhittlerSettings;
using cw::app::MainWindow;
using cw::app::QSettingsUserStore;
using cw::test::FakeDialogs;
using cw::test::Q;
using cw::test::TempDir;

namespace {

constexpr char kSettingsKey[] = "Software/Cartwhittler3/Settings";

// A main window started on the given store, as the program starts.
struct Started {
  FakeDialogs dialogs;
  MainWindow w;
  cw::app::OptionsMenu& menu = w.options();

  explicit Started(cw::UserStore& store, const std::vector<std::string>& args = {}) {
    w.SetDialogs(dialogs);
    w.SetUserStore(store);
    w.FormCreate(args);
    w.show();
  }
  // The nine stored check marks, in the order they are stored.
  QList<bool> Checks() const {
    return {menu.ScanInsideZipRar7z->isChecked(),      menu.ScanRecursive->isChecked(),
            menu.ProcessOnlySelectedRoms->isChecked(), menu.SkipDSiRoms->isChecked(),
            menu.Skip3DSCard12Roms->isChecked(),       menu.RemoveFileSceneNumbers->isChecked(),
            menu.CheckforNewVersion->isChecked(),      menu.SkipExistingRoms->isChecked(),
            menu.BackupRomFiles->isChecked()};
  }
};

const QList<bool> kDefaultChecks = {true, true, false, false, false, false, true, true, false};

// The stored document's lines, each with its line end.
QStringList StoredText(const QString& iniFile) {
  return QSettings(iniFile, QSettings::IniFormat)
      .value(QLatin1String(kSettingsKey))
      .toString()
      .split(QLatin1Char('\n'));
}

QStringList Lines(const std::string& text) {
  return Q(text).split(QLatin1Char('\n'));
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void storeKeepsAnyTextUnchanged();
  void defaultStoreLivesInTheUserConfigFolder();
  void valueThatIsNotTextIsAnError();
  void firstRunDefaultsSavedAtCloseRestoredAtNextStart();
  void brokenStoredValueGivesAMessageAndTheDefaults_data();
  void brokenStoredValueGivesAMessageAndTheDefaults();
  void failedSaveIsReportedAndTheWindowStillCloses();

 private:
  TempDir config_;
};

void SettingsTest::initTestCase() {
  // Whatever the tests open without a file of their own stays in the temporary folder.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Q(config_.path().string()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path().string()));
}

void SettingsTest::storeKeepsAnyTextUnchanged() {
  TempDir dir;
  QSettingsUserStore store(Q(dir / "settings.conf"));
  QCOMPARE(store.ReadString("Software\\Cartwhittler3", "Settings"), std::string());
  const std::string values[] = {
      cw::SettingsText(CartwhittlerSettings()),  // CR LF lines
      "a, b",                                    // what the INI format would read as a list
      "/roms/Tom & Jerry; \"best\" = yes/",
      "@Variant(not really)",
      "  spaces around  ",
      "caf\xC3\xA9 \xE2\x82\xAC",
      "",
  };
  for (const std::string& value : values) {
    store.WriteString("Software\\Cartwhittler3", "Settings", value);
    QCOMPARE(store.ReadString("Software\\Cartwhittler3", "Settings"), value);
    // A fresh store object reads it from the file.
    QCOMPARE(QSettingsUserStore(Q(dir / "settings.conf"))
                 .ReadString("Software\\Cartwhittler3", "Settings"),
             value);
  }
  // Values under other keys or names are separate.
  store.WriteString("Software\\Cartwhittler3", "Settings", "kept");
  store.WriteString("Software\\Other", "Settings", "other");
  store.WriteString("Software\\Cartwhittler3", "Another", "another");
  QCOMPARE(store.ReadString("Software\\Cartwhittler3", "Settings"), std::string("kept"));
  QCOMPARE(store.ReadString("Software\\Other", "Settings"), std::string("other"));
}

void SettingsTest::defaultStoreLivesInTheUserConfigFolder() {
  QSettingsUserStore store;
  store.WriteString("Software\\Cartwhittler3", "Settings", "text");
  const QString file = Q((config_.path() / "cartwhittler" / "cartwhittler.conf").string());
  QVERIFY(std::filesystem::exists(file.toStdString()));
  QCOMPARE(StoredText(file), QStringList({"text"}));
  QCOMPARE(store.ReadString("Software\\Cartwhittler3", "Settings"), std::string("text"));
}

void SettingsTest::valueThatIsNotTextIsAnError() {
  TempDir dir;
  const QString file = Q(dir / "settings.conf");
  const QVariant notText[] = {QStringList({"a", "b"}), QByteArray("\x01\x02", 2)};
  for (const QVariant& value : notText) {
    QSettings(file, QSettings::IniFormat).setValue(QLatin1String(kSettingsKey), value);
    QSettingsUserStore store(file);
    try {
      store.ReadString("Software\\Cartwhittler3", "Settings");
      QFAIL("no error for a value that is not text");
    } catch (const std::runtime_error& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("\"Settings\"")), e.what());
    }
  }
}

void SettingsTest::firstRunDefaultsSavedAtCloseRestoredAtNextStart() {
  TempDir dir;
  const QString file = Q(dir / "settings.conf");
  const std::string output = (dir / "out");
  const std::string scanned = (dir / "roms");
  std::filesystem::create_directories(output);
  std::filesystem::create_directories(scanned);
  QSettingsUserStore store(file);
  {
    Started first(store);
    QVERIFY(first.dialogs.messages.isEmpty());
    QCOMPARE(first.Checks(), kDefaultChecks);
    QVERIFY(first.menu.ModeWriteUseOriginalFolder->isChecked());
    QCOMPARE(first.w.session().AppSettings(), CartwhittlerSettings());
    QCOMPARE(StoredText(file),
             QStringList({QString()}));  // nothing is written before the window closes

    // Change options the way a user does.
    first.menu.SkipDSiRoms->trigger();
    first.menu.ScanRecursive->trigger();
    first.menu.CheckforNewVersion->trigger();
    first.menu.BackupRomFiles->trigger();
    // One job per core by default; the menu's item of 4 makes the window's runs take four.
    QCOMPARE(first.w.session().Jobs(), std::max(1u, std::thread::hardware_concurrency()));
    for (QAction* item : first.menu.ParallelJobs->actions()) {
      if (item->data().toInt() == 4) item->trigger();
    }
    QCOMPARE(first.w.session().Jobs(), 4u);
    first.dialogs.folderAnswers = {Q(output), Q(scanned)};
    first.menu.ModeWriteUseFolder->trigger();
    first.w.ButtonScanClick();
    QVERIFY(first.w.close());
  }
  CartwhittlerSettings expected;
  expected.SkipDSi = true;
  expected.ScanInsideSubfolders = false;
  expected.CheckVersionOnStart = false;
  expected.BackupRoms = true;
  expected.FolderMode = cw::FolderMode::OutputFolder;
  expected.WriteFolder = output + "/";
  expected.FolderScan = scanned + "/";
  expected.ParallelJobs = 4;
  QCOMPARE(StoredText(file), Lines(cw::SettingsText(expected)));

  Started second(store);
  QVERIFY(second.dialogs.messages.isEmpty());
  QCOMPARE(second.Checks(),
           QList<bool>({true, false, false, true, false, false, false, true, true}));
  QCOMPARE(second.w.session().AppSettings(), expected);
  QVERIFY(second.menu.ModeWriteUseFolder->isChecked());
  QCOMPARE(second.w.session().Jobs(), 4u);
  for (QAction* item : second.menu.ParallelJobs->actions()) {
    QCOMPARE(item->isChecked(), item->data().toInt() == 4);
  }
  QCOMPARE(second.w.ui().StatusOutputFolder->text(), Q("Output folder: " + output + "/"));
  // Closing without a change writes the same text again.
  QVERIFY(second.w.close());
  QCOMPARE(StoredText(file), Lines(cw::SettingsText(expected)));
}

void SettingsTest::brokenStoredValueGivesAMessageAndTheDefaults_data() {
  QTest::addColumn<QByteArray>("file");  // the settings file as stored
  QTest::addColumn<QString>("says");     // part of the message
  QTest::newRow("value is a list")
      << QByteArray(
             "[Software]\nCartwhittler3\\Settings=<AppSettings>, <FolderMode>2</FolderMode>\n")
      << QStringLiteral("\"Settings\"");
  QTest::newRow("damaged file") << QByteArray("[Software\nCartwhittler3\\Settings=x\n")
                                << QStringLiteral("damaged");
}

void SettingsTest::brokenStoredValueGivesAMessageAndTheDefaults() {
  QFETCH(QByteArray, file);
  QFETCH(QString, says);
  TempDir dir;
  const QString ini = Q(dir / "settings.conf");
  cw::test::WriteBytes(dir / "settings.conf", std::vector<std::uint8_t>(file.begin(), file.end()));
  const std::string roms = dir / "roms";
  cw::test::MakeGbaImage(roms + "/a.gba", 1024, 100);
  QSettingsUserStore store(ini);

  Started w(store, {roms});
  QCOMPARE(w.dialogs.messages.size(), 1);
  QVERIFY2(w.dialogs.messages[0].contains(says), qPrintable(w.dialogs.messages[0]));
  QCOMPARE(w.Checks(), kDefaultChecks);
  QCOMPARE(w.w.session().AppSettings(), CartwhittlerSettings());
  // Start-up went on: the output-folder text and the command-line folder.
  QCOMPARE(w.w.ui().StatusOutputFolder->text(),
           QStringLiteral("Output folder: [Use Original rom folder]"));
  QCOMPARE(w.w.LogLines(),
           QStringList({"File Scan Started.", "Files dragged Scan Finished.", "1 roms found"}));
  // Closing replaces the broken value with a good one.
  QVERIFY(w.w.close());
  QCOMPARE(w.dialogs.messages.size(), 1);
  QCOMPARE(StoredText(ini), Lines(cw::SettingsText(CartwhittlerSettings())));
}

void SettingsTest::failedSaveIsReportedAndTheWindowStillCloses() {
  TempDir dir;
  cw::test::TouchFile(dir / "plain-file");
  // The settings file would have to live inside a plain file.
  QSettingsUserStore store(Q(dir / "plain-file/settings.conf"));
  Started w(store);
  QVERIFY(w.dialogs.messages.isEmpty());
  QVERIFY(w.w.close());
  QCOMPARE(w.dialogs.messages.size(), 1);
  QVERIFY2(w.dialogs.messages[0].startsWith(QStringLiteral("Cannot write the settings")),
           qPrintable(w.dialogs.messages[0]));
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
