// The application object's failure report and the style registry.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <new>
#include <stdexcept>

#include "Application.h"
#include "StyleManager.h"
#include "message_box_capture.h"

// Checks how the application speaks when something fails and how a style is picked by name. All
// slots run in one process on one application object and share its style sheet, so init() clears
// the sheet before each slot, and a style set by one can't satisfy or spoil the next. main() sets
// the title before any slot runs, because two of them compare a box's title with it. Where a box
// is expected, the action runs inside CaptureMessageBox, and the result is checked for a value
// before its fields are read.
class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { qApp->setStyleSheet(QString()); }

  void exceptionMessageEndsInAFullStop_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("shown");
    QTest::newRow("adds one") << "Disk full"
                              << "Disk full.";
    QTest::newRow("keeps its own") << "Disk full."
                                   << "Disk full.";
    QTest::newRow("empty") << ""
                           << ".";
  }

  void exceptionMessageEndsInAFullStop() {
    QFETCH(QString, what);
    QFETCH(QString, shown);
    QCOMPARE(Application::ExceptionMessage(std::runtime_error(what.toStdString())), shown);
  }

  void outOfMemoryIsSaidInWords() {
    QCOMPARE(Application::ExceptionMessage(std::bad_alloc()), QStringLiteral("Out of memory."));
  }

  // The exception leaves the handler while Qt is delivering the click, so it has to be caught
  // outside the handler and turned into a box. The second round shows that the loop still delivers
  // clicks after the first failure, which is why clicks must end at 2.
  void aFailingHandlerIsReportedAtTheEventLoop() {
    QPushButton button(QStringLiteral("fail"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
      ++clicks;
      throw std::runtime_error("Something broke");
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    for (int round = 0; round < 2; ++round) {  // and carries on afterwards
      const auto shown = CaptureMessageBox([&] { QTest::mouseClick(&button, Qt::LeftButton); });
      QVERIFY(shown.has_value());
      QCOMPARE(shown->title, QStringLiteral("Quorvane"));
      QCOMPARE(shown->text, QStringLiteral("Something broke."));
      QCOMPARE(shown->icon, QMessageBox::Critical);
      QCOMPARE(shown->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    QCOMPARE(clicks, 2);
  }

  void theGreenStyleIsRegisteredAndFoundWithoutRegardToCase() {
    StyleManager styles;
    QCOMPARE(styles.Names(), QStringList{QStringLiteral("Metropolis UI Green")});
    QVERIFY(styles.TrySetStyle(QStringLiteral("metropolis ui GREEN")));
    QVERIFY(qApp->styleSheet().startsWith(QStringLiteral("/* Style: Metropolis UI Green */")));
  }

  void aStyleIsKnownByTheNameItsFileGives() {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("any-file-name.qss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("/* Style: Plain Blue */\nQWidget { color: blue; }\n");
    // Closing flushes the buffered text to disk, so it has to come before the StyleManager is
    // given the folder.
    file.close();
    StyleManager styles(folder.path());
    QCOMPARE(styles.Names(), QStringList{QStringLiteral("Plain Blue")});
    QVERIFY(styles.TrySetStyle(QStringLiteral("plain blue")));
  }

  void aMissingStyleIsReportedAndTheLookStays() {
    QTemporaryDir empty;
    StyleManager styles(empty.path());
    // Starts as true so that the false checked below can come from TrySetStyle alone.
    bool applied = true;
    const auto shown = CaptureMessageBox(
        [&] { applied = styles.TrySetStyle(QStringLiteral("Metropolis UI Green")); });
    QVERIFY(!applied);
    QVERIFY(shown.has_value());
    QCOMPARE(shown->text, QStringLiteral("Style 'Metropolis UI Green' not found"));
    QCOMPARE(shown->title, QStringLiteral("Quorvane"));
    QCOMPARE(shown->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Close});
    QVERIFY(qApp->styleSheet().isEmpty());
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  ShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
