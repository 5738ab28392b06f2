// The window in a test, with a folder of its own for the files a test writes, and the ways a test
// reaches into the window: its memos, its actions, and drops of files.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "Memo.h"
#include "Unit1.h"

class WindowFixture : public QObject {
 protected:
  std::unique_ptr<TForm1> form;
  std::unique_ptr<QTemporaryDir> folder;

  // For the test's init() and cleanup().
  void OpenWindow() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void CloseWindow() {
    form.reset();
    folder.reset();
  }

  TMemo* Memo(const char* name) const { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  QAction* Action(const QString& text) const {
    for (QAction* action : form->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    qFatal("no action %s", qPrintable(text));
  }
  QString Path(const QString& name) const { return folder->filePath(name); }

  // A drag that enters the memo and is dropped there.
  static void Drop(TMemo* memo, QMimeData* data) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &drop);
    // The files are taken once the drop is over.
    QCoreApplication::processEvents();
  }
  static void Drop(TMemo* memo, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    Drop(memo, &data);
  }
};
