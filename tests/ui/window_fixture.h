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
#include "base64_format.h"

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

  // The rows of a test run in each Base64 format, and the format of the row, chosen in the menu.
  static void AddFormatRows() {
    QTest::addColumn<bool>("url_safe");
    QTest::addColumn<bool>("lined");
    QTest::newRow("standard, lined") << false << true;
    QTest::newRow("standard, one line") << false << false;
    QTest::newRow("URL-safe, lined") << true << true;
    QTest::newRow("URL-safe, one line") << true << false;
  }
  codec::Base64Format ChooseRowFormat() {
    QFETCH(bool, url_safe);
    QFETCH(bool, lined);
    if (Action(QStringLiteral("URL 安全字母表（- _）"))->isChecked() != url_safe)
      Action(QStringLiteral("URL 安全字母表（- _）"))->trigger();
    if (Action(QStringLiteral("每 76 个字符换行"))->isChecked() != lined)
      Action(QStringLiteral("每 76 个字符换行"))->trigger();
    return {lined ? codec::Base64Format::Lines::Every76 : codec::Base64Format::Lines::Unwrapped,
            url_safe ? codec::Base64Format::Alphabet::UrlSafe
                     : codec::Base64Format::Alphabet::Standard};
  }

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
