// The main window: its layout, its captions, and what its commands do to the memos.
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <memory>
#include <new>
#include <stdexcept>

#include "Application.h"
#include "Memo.h"
#include "StyleManager.h"
#include "Unit1.h"
#include "message_box_capture.h"

// Records the addresses handed to the desktop instead of opening a browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

class FormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;

  template <class T = QWidget>
  T* Control(const char* name) const {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  TMemo* Memo(const char* name) const { return Control<TMemo>(name); }
  void SetText(const char* memo, const QString& text) { Memo(memo)->SetExactText(text); }
  QString Text(const char* memo) const { return Memo(memo)->ExactText(); }
  void Click(const char* button) {
    QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
  }

 private slots:
  void init() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    const auto row = [](const char* name, const char* parent, QRect geometry, bool visible = true) {
      QTest::newRow(name) << name << parent << geometry << visible;
    };
    row("PageControl1", "TForm1", {0, 0, 506, 452});
    row("GroupBox1", "TabSheet1", {0, 0, 498, 421});
    row("Memo1", "GroupBox1", {2, 15, 494, 178});
    row("Button3", "GroupBox1", {104, 205, 75, 25});
    row("Button4", "GroupBox1", {257, 205, 75, 25});
    row("Memo2", "GroupBox1", {2, 240, 494, 179});
    row("Edit_SoftVer", "TForm1", {8, 462, 121, 21}, false);
    row("Button2", "TForm1", {317, 458, 75, 25});
    row("Button1", "TForm1", {407, 458, 75, 25});
    row("StatusBar1", "TForm1", {0, 489, 506, 19});
  }

  void layout() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    const QWidget* control = Control(name.toLatin1().constData());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
    QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
  }

  void pagesAndLabel() {
    auto* pages = Control<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->widget(0), Control("TabSheet1"));
    QCOMPARE(pages->widget(1), Control("TabSheet2"));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->tabText(0), QStringLiteral("Quorvane"));
    QCOMPARE(pages->tabText(1), QStringLiteral("关于"));
    auto* label = Control<QLabel>("Label1");
    QCOMPARE(label->parentWidget(), Control("TabSheet2"));
    QCOMPARE(label->pos(), QPoint(168, 128));
    QCOMPARE(label->width(), 138);
    QVERIFY(label->wordWrap());
    // It runs over several lines and grows to show them all.
    QVERIFY(label->height() >= 26);
    QVERIFY(label->height() >= label->heightForWidth(138));
    QCOMPARE(label->text(), QStringLiteral("Tessalune www.tessalune.com      我为人人 人人为我"));
    QCOMPARE(Control<QGroupBox>("GroupBox1")->title(), QString());
  }

  void captionsAndUnitTexts() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Quorvane1.0.20140806"));
    QCOMPARE(AppShortName, QStringLiteral("Base64"));
    QCOMPARE(AppTitle, QStringLiteral("Quorvane"));
    QCOMPARE(Form1, form.get());
    QCOMPARE(Control<QPushButton>("Button3")->text(), QStringLiteral("加密"));
    QCOMPARE(Control<QPushButton>("Button4")->text(), QStringLiteral("解密"));
    QCOMPARE(Control<QPushButton>("Button2")->text(), QStringLiteral("软件更新"));
    QCOMPARE(Control<QPushButton>("Button1")->text(), QStringLiteral("退出"));
    QCOMPARE(Control<QLineEdit>("Edit_SoftVer")->text(), QStringLiteral("1.0.20140806"));
    QVERIFY(Text("Memo1").isEmpty());
    QVERIFY(Text("Memo2").isEmpty());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), Memo("Memo1"));
  }

  void windowIsFixedWithoutMaximise() {
    QCOMPARE(form->size(), QSize(506, 508));
    QCOMPARE(form->minimumSize(), QSize(506, 508));
    QCOMPARE(form->maximumSize(), QSize(506, 508));
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!Control<QStatusBar>("StatusBar1")->isSizeGripEnabled());
    for (const char* name : {"Button1", "Button2", "Button3", "Button4"}) {
      QVERIFY(!Control<QPushButton>(name)->isDefault());
      QVERIFY(!Control<QPushButton>(name)->autoDefault());
    }
  }

  void memosWrapAndLetTabMoveOn() {
    for (const char* name : {"Memo1", "Memo2"}) {
      QPlainTextEdit* memo = Memo(name);
      QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QVERIFY(memo->tabChangesFocus());
      QVERIFY(!memo->isReadOnly());
    }
    Memo("Memo1")->setFocus();
    QTest::keyClicks(Memo("Memo1"), "ab");
    QTest::keyClick(Memo("Memo1"), Qt::Key_Return);
    QTest::keyClicks(Memo("Memo1"), "c");
    QCOMPARE(Text("Memo1"), QStringLiteral("ab\r\nc"));
  }

  void memosTellScreenReadersWhichBoxTheyAre() {
    QCOMPARE(Memo("Memo1")->accessibleName(), QStringLiteral("原文"));
    QCOMPARE(Memo("Memo2")->accessibleName(), QStringLiteral("Base64 文本"));
  }

  void tabOrderFollowsTheControls() {
    // Tab order counts within each parent, and the page's controls follow the page control; the
    // hidden version field is passed over.
    const QStringList expected = {"Button1", "Button2", "PageControl1", "Memo1",
                                  "Memo2",   "Button3", "Button4",      "Button1"};
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Control("Button1")->setFocus();
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus != nullptr);
      // The page control takes focus on its row of tabs.
      QWidget* owner = focus->parentWidget();
      visited << (qobject_cast<QTabWidget*>(owner) ? owner->objectName() : focus->objectName());
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(visited.join(' '), expected.join(' '));
  }

  void encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString line = QString(QStringLiteral("eHh4")).repeated(19);
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("three bytes") << "Man"
                                 << "TWFu";
    QTest::newRow("line break is CR LF") << "a\r\nb"
                                         << "YQ0KYg==";
    QTest::newRow("Chinese in GBK") << "中文"
                                    << "1tDOxA==";
    QTest::newRow("57 bytes") << QString(57, u'x') << line + "\r\n";
    QTest::newRow("58 bytes") << QString(58, u'x') << line + "\r\neA==";
    QTest::newRow("114 bytes") << QString(114, u'x') << line + "\r\n" + line + "\r\n";
  }

  void encode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    SetText("Memo1", text);
    SetText("Memo2", QStringLiteral("replaced, not appended to"));
    Click("Button3");
    QCOMPARE(Text("Memo2"), expected);
    QCOMPARE(Text("Memo1"), text);
  }

  void decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("three bytes") << "TWFu"
                                 << "Man";
    QTest::newRow("CR LF stays CR LF") << "YQ0KYg=="
                                       << "a\r\nb";
    QTest::newRow("hand-edited spaces and breaks") << " TW\r\n\r\n F u  "
                                                   << "Man";
    QTest::newRow("Chinese in GBK") << "1tDO\r\nxA=="
                                    << "中文";
    QTest::newRow("not Base64 gives what its characters decode to") << "中文！ QUJD ~"
                                                                    << "ABC";
    QTest::newRow("nothing accepted") << "中文，。"
                                      << "";
    QTest::newRow("zero character kept") << "QQBC" << QString(QStringLiteral("A")) + QChar(0) + "B";
  }

  void decode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    SetText("Memo2", text);
    SetText("Memo1", QStringLiteral("replaced, not appended to"));
    Click("Button4");
    QCOMPARE(Text("Memo1"), expected);
    QCOMPARE(Text("Memo2"), text);
  }

  void longEncodingShowsOneLinePerLine() {
    SetText("Memo1", QString(57 * 3 + 1, u'x'));
    Click("Button3");
    QCOMPARE(Memo("Memo2")->document()->blockCount(), 4);
    QCOMPARE(Memo("Memo2")->document()->findBlockByNumber(0).text().size(), 76);
  }

  void unchangedTargetIsNotTouched() {
    SetText("Memo1", QStringLiteral("Man"));
    Memo("Memo2")->setPlainText(QStringLiteral("TWFu"));
    QTextCursor cursor = Memo("Memo2")->textCursor();
    cursor.setPosition(2);
    Memo("Memo2")->setTextCursor(cursor);
    const int revision = Memo("Memo2")->document()->revision();
    Click("Button3");
    QCOMPARE(Memo("Memo2")->textCursor().position(), 2);
    QCOMPARE(Memo("Memo2")->document()->revision(), revision);
    QVERIFY(!Memo("Memo2")->document()->isUndoAvailable());
  }

  void replacedTextCanBeUndone() {
    SetText("Memo1", QStringLiteral("my own words\rwith\nevery\r\nbreak \u00a0kept"));
    SetText("Memo2", QStringLiteral("TWFu"));
    Click("Button4");
    QCOMPARE(Text("Memo1"), QStringLiteral("Man"));
    Memo("Memo1")->undo();
    QCOMPARE(Text("Memo1"), QStringLiteral("my own words\rwith\nevery\r\nbreak \u00a0kept"));
    Memo("Memo1")->redo();
    QCOMPARE(Text("Memo1"), QStringLiteral("Man"));
  }

  void failureIsReportedAndLeavesTheTargetUnchanged_data() {
    QTest::addColumn<bool>("out_of_memory");
    QTest::addColumn<QString>("message");
    QTest::newRow("out of memory") << true << "Out of memory.";
    QTest::newRow("other failure") << false << "Conversion failed.";
  }

  void failureIsReportedAndLeavesTheTargetUnchanged() {
    QFETCH(bool, out_of_memory);
    QFETCH(QString, message);
    static bool throw_bad_alloc;
    throw_bad_alloc = out_of_memory;
    struct Failing {
      [[noreturn]] static std::u16string Fail() {
        if (throw_bad_alloc) throw std::bad_alloc();
        throw std::runtime_error("Conversion failed");
      }
    };
    const auto encode = [](std::u16string_view, const codec::TextEncoding&,
                           const codec::Base64Format&) { return Failing::Fail(); };
    const auto decode = [](std::u16string_view, const codec::TextEncoding&,
                           const codec::Base64Format&,
                           codec::DecodeHints*) { return Failing::Fail(); };
    form = std::make_unique<TForm1>(nullptr, TForm1::Converters{encode, decode});
    form->show();
    SetText("Memo1", QStringLiteral("Man"));
    SetText("Memo2", QStringLiteral("kept"));

    const auto shown = CaptureMessageBox([&] { Click("Button3"); });
    QVERIFY(shown.has_value());
    QCOMPARE(shown->title, QStringLiteral("Quorvane"));
    QCOMPARE(shown->text, message);
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(shown->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(Text("Memo2"), QStringLiteral("kept"));
    QVERIFY(form->isVisible());
    // The window goes on working after the failure.
    const auto again = CaptureMessageBox([&] { Click("Button4"); });
    QVERIFY(again.has_value());
    QCOMPARE(Text("Memo1"), QStringLiteral("Man"));
  }

  void updateButtonOpensTheAddressWithTheCurrentVersion() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    Click("Button2");
    Control<QLineEdit>("Edit_SoftVer")->setText(QStringLiteral("2.5.1"));
    Click("Button2");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls[0].toString(),
             QStringLiteral("https://www.tessalune.com/?qq=Base641.0.20140806"));
    QCOMPARE(recorder.urls[1].toString(),
             QStringLiteral("https://www.tessalune.com/?qq=Base642.5.1"));
  }

  void exitOrTheCloseBoxEndsTheEventLoopWithExitCodeZero_data() {
    QTest::addColumn<bool>("by_exit_button");
    QTest::newRow("退出") << true;
    QTest::newRow("close box") << false;
  }

  void exitOrTheCloseBoxEndsTheEventLoopWithExitCodeZero() {
    QFETCH(bool, by_exit_button);
    QTimer::singleShot(0, this, [&] {
      if (by_exit_button) {
        Click("Button1");
      } else {
        form->close();
      }
    });
    QTimer::singleShot(10000, this, [] { QApplication::exit(1); });  // rather than hang
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form->isVisible());
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  StyleManager().TrySetStyle(QStringLiteral("Metropolis UI Green"));
  FormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"
