#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QList>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app_test_support.h"
#include "core/platform/user_store.h"

namespace cw::test {

// A shown main window whose dialogs are answered by the test and whose options live in memory.
struct ShownMainWindow {
  FakeDialogs dialogs;
  MemoryUserStore store;
  app::MainWindow w;
  const app::MainWindowUi& ui = w.ui();

  // `activate`: also wait until the window has the focus (for keyboard tests).
  explicit ShownMainWindow(const std::vector<std::string>& args = {}, bool activate = false) {
    w.SetDialogs(dialogs);
    w.SetUserStore(store);
    // Every report shows at once and events run at every point the session offers, so that
    // the tests can act at those points.
    w.SetRefreshIntervals(0, 0);
    w.FormCreate(args);
    // The tests act at the points a run of one entry after another offers; runs of several jobs
    // have their own tests (core, command line).
    w.session().SetJobs(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (!activate) return;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
  }

  // The list as shown (sorted and filtered): its rows and cell texts, and a selection of rows.
  QAbstractItemModel* Model() const { return ui.RomListView->model(); }
  int Rows() const { return Model()->rowCount(); }
  QString Cell(int row, int column) const { return Model()->index(row, column).data().toString(); }
  void SelectViewRows(const QList<int>& rows) {
    ui.RomListView->clearSelection();
    for (int row : rows) {
      ui.RomListView->selectionModel()->select(
          Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.isEmpty()) {
      ui.RomListView->selectionModel()->setCurrentIndex(Model()->index(rows.first(), 0),
                                                        QItemSelectionModel::NoUpdate);
    }
  }
};

}  // namespace cw::test
