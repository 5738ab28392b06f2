// The choices in the memos' context menus: text encoding, URL-safe alphabet and line breaks, the
// status strip that shows them, and the hints after 解密. Runs on the Chinese system code page.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../fixtures/encoding_paragraphs.h"
#include "Application.h"
#include "Choices.h"
#include "CodecViews.h"
#include "DecodeNotes.h"
#include "Memo.h"
#include "Unit1.h"

// The encoding of a row that holds UTF-16 LE; fixtures number the others.
constexpr int kUtf16Le = 1200;

// Works the window as a user would: Memo1 holds the text and Memo2 the Base64, commands are clicks
// on buttons, and choices are actions found by their visible label. Every result is read back from
// a memo, the status strip or its tooltip. Each test starts with a new window, so a test may leave
// any choice set.
class ChoicesTest : public QObject {
  Q_OBJECT

 private:
  // Replaced before each test and destroyed after it. The helpers look widgets up in it on every
  // call, so pointers they gave must not be kept past a reset.
  std::unique_ptr<TForm1> form;

  TMemo* Memo(const char* name) const { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  // Takes the first action anywhere under the window whose label matches to the character,
  // full-width brackets included. A label that isn't found ends the whole run, so callers use the
  // result without a null check.
  QAction* Action(const QString& text) const {
    for (QAction* action : form->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    qFatal("no action %s", qPrintable(text));
  }
  // Triggering flips an on/off choice, so choosing the same label twice puts it back, while an
  // encoding stays chosen until another one is.
  void Choose(const QString& text) { Action(text)->trigger(); }
  QStatusBar* StatusBar() const { return form->findChild<QStatusBar*>("StatusBar1"); }
  QString Status() const { return StatusBar()->currentMessage(); }
  // Writes Memo1, clicks Button3 and returns what Memo2 then holds. It uses whatever choices are
  // set at the time.
  QString Encode(const QString& text) {
    Memo("Memo1")->SetExactText(text);
    QTest::mouseClick(form->findChild<QPushButton*>("Button3"), Qt::LeftButton);
    return Memo("Memo2")->ExactText();
  }
  // The way back: Memo2 is the input, Button4 the command and Memo1 the result. The Base64 stays
  // in Memo2, which a later click on the status strip relies on.
  QString Decode(const QString& base64) {
    Memo("Memo2")->SetExactText(base64);
    QTest::mouseClick(form->findChild<QPushButton*>("Button4"), Qt::LeftButton);
    return Memo("Memo1")->ExactText();
  }
  // Opens a memo's context menu as a right click does, and reads its entries while it is open
  // (Qt's own go with the menu): "|" for a separator.
  QStringList ContextMenuOf(TMemo* memo, QAction** last = nullptr) {
    QStringList entries;
    // Set before the event is sent, because the menu holds up sendEvent() until it closes: the
    // timer fires while the menu is open and fills the entries that are returned afterwards. With
    // no popup open the list stays empty.
    QTimer::singleShot(50, this, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* entry : menu->actions()) {
          entries << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
        }
        // Stays usable after the menu is gone only if the last entry belongs to the window rather
        // than to the menu.
        if (last != nullptr) *last = menu->actions().constLast();
        // Lets sendEvent() return. A menu left open would hang the test here.
        menu->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            memo->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(memo->viewport(), &event);
    return entries;
  }

 private slots:
  void init() {
    // Clicks and popups need a window that is really on screen, hence the wait for its exposure
    // below.
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void menusHoldQtsEntriesInChineseThenTheChoices() {
    for (const char* name : {"Memo1", "Memo2"}) {
      QAction* last = nullptr;
      const QString menu = ContextMenuOf(Memo(name), &last).join(' ');
      // Qt's own Chinese words ("撤消" for Undo, as Qt's translators spell it).
      for (const char* qt_entry : {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"}) {
        QVERIFY2(menu.contains(QString::fromUtf8(qt_entry)), qPrintable(menu));
      }
      // The tail is compared whole, from the separator that starts it, so an entry added, dropped
      // or moved among the choices fails here. Qt's own entries are only looked for by their
      // words.
      QVERIFY2(menu.endsWith(
                   "| 文本编码 URL 安全字母表（- _） 每 76 个字符换行 逐行处理 | 加密文件… "
                   "将解密结果另存为… 查看解密结果… 加密文件并另存为… 解密文件并另存为… 复制为图像 "
                   "复制为 data: URI"),
               qPrintable(menu));
      // Both menus share the window's actions.
      QCOMPARE(last, Action(QStringLiteral("复制为 data: URI")));
    }
    const QList<QAction*> encodings = Action(QStringLiteral("文本编码"))->menu()->actions();
    // Four encodings at indexes 0 to 3, a separator at 4, then 14 code pages at 5 to 18.
    QCOMPARE(encodings.size(), 4 + 1 + 14);
    QCOMPARE(encodings[0]->text(), QStringLiteral("系统默认（936 GBK）"));
    QVERIFY(encodings[0]->isChecked());
    QVERIFY(encodings[4]->isSeparator());
    QCOMPARE(encodings[5]->text(), QStringLiteral("874 泰语"));
    QCOMPARE(encodings[7]->text(), QStringLiteral("936 简体中文 (GBK)"));
    QCOMPARE(encodings.constLast()->text(), QStringLiteral("1258 越南语"));
  }

  // Each row is a set of choices made from the defaults, a text, and the Base64 that must come of
  // it and lead back to it. In GBK 中文 is the bytes D6 D0 CE C4, which give 1tDOxA==.
  void eachChoiceChangesWhatTheCommandsGive_data() {
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base64");
    QTest::newRow("defaults: GBK") << QStringList() << "中文"
                                   << "1tDOxA==";
    QTest::newRow("UTF-8") << QStringList{"UTF-8"} << "中文"
                           << "5Lit5paH";
    QTest::newRow("UTF-16 LE") << QStringList{"UTF-16 LE"} << "中文"
                               << "LU6HZQ==";
    QTest::newRow("UTF-16 BE") << QStringList{"UTF-16 BE"} << "中文"
                               << "Ti1lhw==";
    // ûÿ is FB FF in this page. Its first two groups of six bits are 62 and 63, the two values for
    // which the alphabets differ: + and / here, - and _ in the next row.
    QTest::newRow("a code page") << QStringList{"1252 西欧"} << "ûÿ"
                                 << "+/8=";
    QTest::newRow("URL-safe alphabet") << QStringList{"1252 西欧", "URL 安全字母表（- _）"} << "ûÿ"
                                       << "-_8=";
    // Wrapping is on by default, so choosing it turns it off. 60 bytes make 80 characters, just
    // enough to need a break at 76 if it were still on.
    QTest::newRow("unwrapped") << QStringList{"每 76 个字符换行"} << QString(60, u'x')
                               << QString(QStringLiteral("eHh4")).repeated(20);
    // Wrapping is still on here, yet the first line's 80 characters stay unbroken: each line is
    // encoded by itself, and its own CR LF or LF is kept between the results.
    QTest::newRow("line by line") << QStringList{"逐行处理"} << QString(60, u'x') + "\r\n中文\nab"
                                  << QString(QStringLiteral("eHh4")).repeated(20) +
                                         "\r\n1tDOxA==\nYWI=";
  }

  void eachChoiceChangesWhatTheCommandsGive() {
    QFETCH(QStringList, choices);
    QFETCH(QString, text);
    QFETCH(QString, base64);
    for (const QString& choice : choices)
      Choose(choice);
    QCOMPARE(Encode(text), base64);
    QCOMPARE(Decode(base64), text);
  }

  void theEncodingChoiceIsExclusive() {
    Choose(QStringLiteral("UTF-8"));
    Choose(QStringLiteral("UTF-16 BE"));
    int checked = 0;
    for (const QAction* action : Action(QStringLiteral("文本编码"))->menu()->actions()) {
      // Adds 1 for a checked entry; the separator is never checked and adds 0.
      checked += action->isChecked();
    }
    QCOMPARE(checked, 1);
    QVERIFY(Action(QStringLiteral("UTF-16 BE"))->isChecked());
    QCOMPARE(Encode(QStringLiteral("中文")), QStringLiteral("Ti1lhw=="));
  }

  void statusShowsTheChoicesAndIsEmptyAtTheDefaults() {
    QCOMPARE(Status(), QString());
    Choose(QStringLiteral("UTF-8"));
    Choose(QStringLiteral("URL 安全字母表（- _）"));
    Choose(QStringLiteral("每 76 个字符换行"));
    QCOMPARE(Status(), QStringLiteral("UTF-8 · URL 安全 · 不换行"));
    Choose(QStringLiteral("逐行处理"));
    QCOMPARE(Status(), QStringLiteral("UTF-8 · URL 安全 · 不换行 · 逐行"));
    Choose(QStringLiteral("逐行处理"));
    // Going back to the default encoding removes its part of the summary and leaves the others as
    // they were.
    Choose(QStringLiteral("系统默认（936 GBK）"));
    QCOMPARE(Status(), QStringLiteral("URL 安全 · 不换行"));
    Choose(QStringLiteral("URL 安全字母表（- _）"));
    Choose(QStringLiteral("每 76 个字符换行"));
    QCOMPARE(Status(), QString());
    // A command run at the defaults must leave the strip empty too.
    Encode(QStringLiteral("x"));
    QCOMPARE(Status(), QString());
  }

  // A row gives the choices made, the Base64 to decode and the exact strip text afterwards. An
  // empty status means that neither a choice nor a hint nor a note is shown.
  void hintsAfterDecodingAppearOnlyWhenTheyShould_data() {
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("status");
    const QString utf8 = QStringLiteral("这段文字像是 UTF-8 编码：点击此处改用「UTF-8」重新解密");
    const QString url_safe =
        QStringLiteral("这段 Base64 含 URL 安全字符（- _）：可在右键菜单中选择「URL 安全字母表」");
    QTest::newRow("UTF-8 read as GBK") << QStringList() << "5Lit5paH" << utf8;
    QTest::newRow("UTF-8 read as UTF-8") << QStringList{"UTF-8"} << "5Lit5paH"
                                         << "UTF-8";
    QTest::newRow("GBK read as GBK") << QStringList() << "1tDOxA==" << QString();
    QTest::newRow("ASCII only") << QStringList() << "TWFu" << QString();
    // "ab~ab?" in URL-safe Base64.
    QTest::newRow("URL-safe read as standard") << QStringList() << "YWJ-YWI_" << url_safe;
    QTest::newRow("URL-safe read as URL-safe") << QStringList{"URL 安全字母表（- _）"} << "YWJ-YWI_"
                                               << "URL 安全";
    // A mix of + and - fits neither alphabet, so changing the alphabet is not suggested.
    QTest::newRow("both alphabets") << QStringList() << "YWJ+YWI-" << QString();
    // The alphabet comes first, even when the bytes it gives are no text.
    QTest::newRow("URL-safe, read as no text") << QStringList() << "-_8=" << url_safe;
    // The 12 characters, one of them padding, decode to 9 - 1 = 8 bytes, the size the hint names.
    const QString png_hint = QStringLiteral("解密结果不是文本：PNG 图像，8 字节：点击查看");
    QTest::newRow("PNG") << QStringList() << "iVBORw0KGgo=" << png_hint;
    QTest::newRow("PNG in a data URI, its note second")
        << QStringList() << "data:image/png;base64,iVBORw0KGgo=" << png_hint;
    QTest::newRow("text in a data URI") << QStringList() << "data:text/plain;base64,TWFu"
                                        << QStringLiteral("已跳过 data: URI 头部（text/plain）");
    QTest::newRow("PEM") << QStringList()
                         << "-----BEGIN CERTIFICATE-----\r\nTWFu\r\n-----END CERTIFICATE-----"
                         << QStringLiteral("已跳过 PEM 边界行（CERTIFICATE）");
    // The input holds a backslash and the letter n, not a line break. They are skipped as an
    // escape, and the note says so.
    QTest::newRow("escapes") << QStringList() << "TW\\nFu"
                             << QStringLiteral("已按转义字符（\\n 等）读取");
  }

  void hintsAfterDecodingAppearOnlyWhenTheyShould() {
    QFETCH(QStringList, choices);
    QFETCH(QString, base64);
    QFETCH(QString, status);
    for (const QString& choice : choices)
      Choose(choice);
    Decode(base64);
    QCOMPARE(Status(), status);
    // The tooltip holds every hint and note, the one shown first.
    const QString tooltip = StatusBar()->toolTip();
    // With no hint or note the tooltip is empty, and there is no first line to compare.
    if (!tooltip.isEmpty()) QCOMPARE(tooltip.section(u'\n', 0, 0), status);
    // The next command clears the hint; the choices stay shown (every row with a choice shows
    // it rather than a hint).
    Encode(QStringLiteral("x"));
    QCOMPARE(Status(), choices.isEmpty() ? QString() : status);
  }

  // D6, D0, CE and C4 each open a two-byte UTF-8 sequence that the next byte fails to continue, so
  // each becomes one U+FFFD. Here the hint takes the strip although an encoding is chosen.
  void textInAnotherEncodingIsNamedAsSuch() {
    Choose(QStringLiteral("UTF-8"));
    QCOMPARE(Decode(QStringLiteral("1tDOxA==")), QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD"));
    QCOMPARE(Status(), QStringLiteral(
                           "解密结果不是所选编码的文本（4 字节）：可在右键菜单「文本编码」中另选"));
  }

  // One input sets off all three: the bytes are a PNG, a data URI header precedes them, and the
  // closing = is written as an escape. The hint comes first, then the notes.
  void statusTooltipHoldsEveryHintAndNote() {
    Decode(QStringLiteral("\"data:image/png;base64,iVBORw0KGgo\\u003d\""));
    QCOMPARE(StatusBar()->toolTip(),
             QStringLiteral("解密结果不是文本：PNG 图像，8 字节：点击查看\n"
                            "已跳过 data: URI 头部（image/png）\n已按转义字符（\\n 等）读取"));
  }

  // `choice` is set before decoding, empty for the system default; `paragraph` is an index into
  // the fixtures; `truth` is the encoding the bytes are really in, a code page number or one of
  // the two constants for UTF-8 and UTF-16 LE. `summary` is the strip after the click.
  void encodingHintNamesTheEncodingAndAClickDecodesInIt_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("truth");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("summary");
    QTest::newRow("Big5 read as GBK")
        << QString() << 1 << 950
        << QStringLiteral("这段文字像是 Big5 编码：点击此处改用「950 繁体中文 (Big5)」重新解密")
        << QStringLiteral("950 繁体中文 (Big5)");
    // The system's own page is offered as the system default, which is no choice to show.
    QTest::newRow("GBK read as Windows-1252")
        << QStringLiteral("1252 西欧") << 0 << 936
        << QStringLiteral("这段文字像是 GBK 编码：点击此处改用「系统默认（936 GBK）」重新解密")
        << QString();
    QTest::newRow("Windows-1251 read as GBK")
        << QString() << 4 << 1251
        << QStringLiteral("这段文字像是 Windows-1251 编码：点击此处改用「1251 西里尔语」重新解密")
        << QStringLiteral("1251 西里尔语");
    QTest::newRow("UTF-16 LE read as GBK")
        << QString() << 7 << kUtf16Le
        << QStringLiteral("这段文字像是 UTF-16 LE 编码：点击此处改用「UTF-16 LE」重新解密")
        << QStringLiteral("UTF-16 LE");
    QTest::newRow("UTF-8 read as Shift-JIS")
        << QStringLiteral("932 日语 (Shift-JIS)") << 2 << fixtures::kUtf8
        << QStringLiteral("这段文字像是 UTF-8 编码：点击此处改用「UTF-8」重新解密")
        << QStringLiteral("UTF-8");
  }

  void encodingHintNamesTheEncodingAndAClickDecodesInIt() {
    QFETCH(QString, choice);
    QFETCH(int, paragraph);
    QFETCH(int, truth);
    QFETCH(QString, hint);
    QFETCH(QString, summary);
    if (!choice.isEmpty()) Choose(choice);
    const std::u16string_view text = fixtures::kParagraphs[paragraph].text;
    const codec::TextEncoding encoding = truth == fixtures::kUtf8 ? codec::TextEncoding::Utf8()
                                         : truth == kUtf16Le
                                             ? codec::TextEncoding::Utf16(std::endian::little)
                                             : codec::TextEncoding::WindowsCodePage(truth);
    const QString base64 =
        QtView(codec::EncodeBase64Bytes(encoding.TextToBytes(text), {})).toString();
    // The wrong encoding must really garble the paragraph, or the row would prove nothing about
    // the hint.
    QVERIFY(Decode(base64) != QtView(text));
    QCOMPARE(Status(), hint);
    QCOMPARE(StatusBar()->toolTip().section(u'\n', 0, 0), hint);
    QCOMPARE(StatusBar()->cursor().shape(), Qt::PointingHandCursor);

    // The click switches to the offered encoding and decodes Memo2 again, with no other command
    // given.
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QCOMPARE(Memo("Memo1")->ExactText(), QtView(text));
    QCOMPARE(Status(), summary);
    // The strip has given up its own cursor, so the hand no longer promises a click.
    QVERIFY(!StatusBar()->testAttribute(Qt::WA_SetCursor));
    // Once the text reads right there is nothing to offer: another click changes nothing.
    Memo("Memo1")->SetExactText(QStringLiteral("x"));
    // Memo2 still holds the Base64, so a click that decoded again would overwrite the x.
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("x"));
  }

  void realTextInTheChosenPageGetsNoHintAndTheStripNoClick() {
    const std::u16string_view text = fixtures::kParagraphs[0].text;
    const codec::Bytes bytes = codec::TextEncoding::WindowsCodePage(936).TextToBytes(text);
    QCOMPARE(Decode(QtView(codec::EncodeBase64Bytes(bytes, {})).toString()), QtView(text));
    QCOMPARE(Status(), QString());
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QCOMPARE(Memo("Memo1")->ExactText(), QtView(text));
    QVERIFY(Action(QStringLiteral("系统默认（936 GBK）"))->isChecked());
  }

  // `head` is the decoded bytes, `starts` the beginnings of the expected notes in order, and
  // `offered` whether a click has an encoding to switch to.
  void hintsComeInOrderOfWeightAndOnlyTheFirstIsClicked_data() {
    QTest::addColumn<bool>("url_safe");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<bool>("offered");
    const QString url_safe = QStringLiteral("这段 Base64 含 URL 安全字符");
    const QString not_text = QStringLiteral("解密结果不是文本");
    const QString likely = QStringLiteral("这段文字像是 Big5 编码");
    QTest::newRow("alone") << false << QByteArray("text") << QStringList{likely} << true;
    QTest::newRow("after the alphabet")
        << true << QByteArray("text") << QStringList{url_safe, likely} << false;
    QTest::newRow("after bytes that are no text")
        << false << QByteArray("\x89PNG\r\n\x1a\n", 8) << QStringList{not_text, likely} << false;
  }

  // Builds the hints by hand and calls DecodeNotes() directly, so that hints can be combined
  // without finding Base64 that sets off each of them.
  void hintsComeInOrderOfWeightAndOnlyTheFirstIsClicked() {
    QFETCH(bool, url_safe);
    QFETCH(QByteArray, head);
    QFETCH(QStringList, starts);
    QFETCH(bool, offered);
    codec::DecodeHints hints;
    hints.looks_url_safe = url_safe;
    hints.likely_encoding = codec::TextEncoding::WindowsCodePage(950);
    hints.decoded.Add(std::span(reinterpret_cast<const std::uint8_t*>(head.data()),
                                static_cast<std::size_t>(head.size())));
    // Must agree with the bytes added above: true for the rows that start with "text", false for
    // the PNG one.
    hints.reads_as_text = head.startsWith("text");
    const DecodeStatus status = DecodeNotes(hints, *form->findChild<TChoices*>());
    // Checked first, since a failed comparison leaves the test before the loop can index past the
    // notes.
    QCOMPARE(status.notes.size(), starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i)
      QVERIFY2(status.notes[i].startsWith(starts[i]), qPrintable(status.notes[i]));
    // The likely encoding is set in every row, but it is offered only where its hint comes first:
    // a click must do what the strip says.
    QCOMPARE(status.offered.has_value(), offered);
  }

  // The new window is built while the old one, with UTF-8 chosen, still exists, and must start at
  // the defaults all the same.
  void choicesLastForTheSessionOnly() {
    Choose(QStringLiteral("UTF-8"));
    form = std::make_unique<TForm1>();
    QCOMPARE(Status(), QString());
    QVERIFY(Action(QStringLiteral("系统默认（936 GBK）"))->isChecked());
  }
};

// Written out instead of QTEST_MAIN because the tests need the program's own Application, with
// Qt's translations loaded before a window is made: the menu test looks for Qt's entries in
// Chinese.
int main(int argc, char** argv) {
  Application application(argc, argv);
  application.LoadQtTranslations();
  ChoicesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "choices_test.moc"
