// The DAT files dialog: files and folders added and removed, kept between runs.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/dat_files_dialog.h"
#include "app/window_state.h"
#include "app_test_support.h"

using cw::app::DatFilesDialog;
using cw::test::FakeDialogs;

class DatFilesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { cw::app::WindowStateSettings()->remove(QString()); }
  void addRemoveAndKeep();
};

void DatFilesTest::addRemoveAndKeep() {
  FakeDialogs dialogs;
  {
    DatFilesDialog dialog(dialogs);
    QCOMPARE(dialog.Paths(), QStringList());
    dialogs.openAnswers = {QStringLiteral("/dats/No-Intro DS.dat"), QString(),
                           QStringLiteral("/dats/No-Intro DS.dat")};
    dialog.AddFileClick();
    dialog.AddFileClick();  // cancelled
    dialog.AddFileClick();  // the same file again is listed once
    dialogs.folderAnswers = {QStringLiteral("/more dats")};
    dialog.AddFolderClick();
    QCOMPARE(dialog.Paths(), QStringList({"/dats/No-Intro DS.dat", "/more dats"}));
    dialog.RemoveClick();  // nothing selected: nothing removed
    QCOMPARE(dialog.Paths().size(), 2);
  }
  QCOMPARE(DatFilesDialog::Stored(), QStringList({"/dats/No-Intro DS.dat", "/more dats"}));
  DatFilesDialog again(dialogs);
  QCOMPARE(again.Paths(), QStringList({"/dats/No-Intro DS.dat", "/more dats"}));
  again.List->item(0)->setSelected(true);
  again.RemoveClick();
  QCOMPARE(DatFilesDialog::Stored(), QStringList({"/more dats"}));
}

QTEST_MAIN(DatFilesTest)
#include "dat_files_test.moc"
