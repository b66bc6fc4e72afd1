// The DAT files dialog: files and folders added and removed, kept between runs.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/dat_files_dialog.h"
#include "app/window_state.h"
#include "app_test_support.h"
#include "archive_builders.h"

using cw::app::DatFilesDialog;
using cw::test::FakeDialogs;

class DatFilesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function. Without it, the folder that addRemoveAndKeep
  // leaves stored would show up in refusesWhatIsNoDat, which expects an empty list.
  void init() { cw::app::WindowStateSettings()->remove(QString()); }
  void addRemoveAndKeep();
  void refusesWhatIsNoDat();
  void takesAZippedDat();
};

namespace {

// A small but complete DAT, one game with one rom, for the tests that need a file to be accepted.
constexpr char kDat[] =
    R"(<?xml version="1.0"?><datafile><game name="G"><rom name="g.nds" size="4" crc="1234abcd"/>)"
    R"(</game></datafile>)";

void WriteText(const std::string& path, const std::string& text) {
  cw::test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

void DatFilesTest::addRemoveAndKeep() {
  cw::test::TempDir dir;
  WriteText(dir / "dats/No-Intro DS.dat", kDat);
  WriteText(dir / "more dats/a.xml", kDat);
  const QString file = cw::test::Q(dir / "dats/No-Intro DS.dat");
  const QString folder = cw::test::Q(dir / "more dats");
  FakeDialogs dialogs;
  {
    // The inner block destroys this dialog before the stored list is read, so the checks after it
    // see what outlives the dialog. `dialogs` is declared outside because the second dialog uses
    // it too.
    DatFilesDialog dialog(dialogs);
    QCOMPARE(dialog.Paths(), QStringList());
    // One answer for each of the three clicks, taken in order; the null string stands for
    // cancelling. Folder answers have a queue of their own.
    dialogs.openAnswers = {file, QString(), file};
    dialog.AddFileClick();
    dialog.AddFileClick();  // cancelled
    dialog.AddFileClick();  // the same file again is listed once
    dialogs.folderAnswers = {folder};
    dialog.AddFolderClick();
    // Four clicks leave two paths, in the order they were added.
    QCOMPARE(dialog.Paths(), QStringList({file, folder}));
    dialog.RemoveClick();  // nothing selected: nothing removed
    QCOMPARE(dialog.Paths().size(), 2);
  }
  QVERIFY(dialogs.messages.isEmpty());
  QCOMPARE(DatFilesDialog::Stored(), QStringList({file, folder}));
  DatFilesDialog again(dialogs);
  QCOMPARE(again.Paths(), QStringList({file, folder}));
  // Row 0 is the file, so the folder must remain. The stored list is read while `again` is still
  // open, which shows that a removal is saved without closing the dialog.
  again.List->item(0)->setSelected(true);
  again.RemoveClick();
  QCOMPARE(DatFilesDialog::Stored(), QStringList({folder}));
}

// A chosen file is read at once: what is no DAT is refused with the reader's reason.
void DatFilesTest::refusesWhatIsNoDat() {
  cw::test::TempDir dir;
  WriteText(dir / "notes.dat", "just some text");
  WriteText(dir / "other.xml", "<?xml version=\"1.0\"?><list/>");
  cw::test::WriteBytes(dir / "notes.zip", cw::test::BuildZip({{"notes.txt", {'h', 'i'}}}));
  cw::test::TouchFile(dir / "empty/readme.txt");
  // Each case gives the path, the button to use and a piece of the expected reason. The first
  // reason stops before its closing bracket, leaving the rest of the parser's wording open.
  // "gone.dat" is deliberately not created, and the "empty" folder holds only a readme.txt, so it
  // exists but offers no DAT.
  const struct {
    QString path;
    bool folder;
    const char* reason;
  } cases[] = {
      {cw::test::Q(dir / "notes.dat"), false, "Not a DAT file (no valid XML"},
      {cw::test::Q(dir / "other.xml"), false, "Not a DAT file (no <datafile> element)"},
      {cw::test::Q(dir / "gone.dat"), false, "Cannot read DAT file"},
      {cw::test::Q(dir / "empty"), true, "No .dat or .xml files in folder"},
      {cw::test::Q(dir / "notes.zip"), false, "No .dat or .xml file in ZIP archive"},
  };
  FakeDialogs dialogs;
  DatFilesDialog dialog(dialogs);
  for (const auto& c : cases) {
    // Cleared for each case, so that the count below covers this click alone.
    dialogs.messages.clear();
    (c.folder ? dialogs.folderAnswers : dialogs.openAnswers) = {c.path};
    c.folder ? dialog.AddFolderClick() : dialog.AddFileClick();
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].startsWith(c.path + QStringLiteral(" was not added.")),
             qPrintable(dialogs.messages[0]));
    // The message must start with the path, but the reason may stand anywhere in it.
    QVERIFY2(dialogs.messages[0].contains(QLatin1String(c.reason)),
             qPrintable(dialogs.messages[0]));
  }
  // One dialog served all five cases, so this shows that no refusal left a path behind, in the
  // list or in the store.
  QCOMPARE(dialog.Paths(), QStringList());
  QCOMPARE(DatFilesDialog::Stored(), QStringList());
}

// No-Intro ships its DATs zipped: such a file is read from the archive, and taken.
void DatFilesTest::takesAZippedDat() {
  cw::test::TempDir dir;
  // A std::string copy gives the iterators from which the archive entry's bytes are built.
  const std::string dat = kDat;
  cw::test::WriteBytes(dir / "DS.zip",
                       cw::test::BuildZip({{"DS (20240501).dat", {dat.begin(), dat.end()}}}));
  FakeDialogs dialogs;
  DatFilesDialog dialog(dialogs);
  dialogs.openAnswers = {cw::test::Q(dir / "DS.zip")};
  dialog.AddFileClick();
  QCOMPARE(dialogs.messages, QStringList());
  // The path kept is the archive's own, not the name of the DAT inside it.
  QCOMPARE(dialog.Paths(), QStringList({cw::test::Q(dir / "DS.zip")}));
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(DatFilesTest)
#include "dat_files_test.moc"
