// The memos: every character kept through commands, edits, copy and paste, and long paragraphs
// held as bounded display blocks. Driven through the window, the keyboard and the clipboard.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "Memo.h"
#include "MemoText.h"
#include "Unit1.h"
#include "base64.h"

namespace {

// The window's commands on Windows-1252 or on GBK, whatever the machine's locale.
template <int kCodePage>
TForm1::Converters ConvertersFor() {
  return {
      [](std::u16string_view text, const codec::TextEncoding&, const codec::Base64Format& format) {
        return codec::EncodeBase64Text(text, codec::TextEncoding::WindowsCodePage(kCodePage),
                                       format);
      },
      [](std::u16string_view text, const codec::TextEncoding&, const codec::Base64Format& format,
         codec::DecodeHints* hints) {
        return codec::DecodeBase64Text(text, codec::TextEncoding::WindowsCodePage(kCodePage),
                                       format, hints);
      }};
}

QString Base64(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

// A text of the characters that the memos must keep: every kind of line break, the ones the
// text document takes as separators, and the ones that toPlainText() would replace.
QString RandomText(QRandomGenerator& random, qsizetype length, qsizetype longest_run) {
  static const QStringList pieces = {
      QStringLiteral("\r\n"),   QStringLiteral("\n"),     QStringLiteral("\r"),
      QStringLiteral("\u2029"), QStringLiteral("\u2028"), QStringLiteral("\u00a0"),
      QStringLiteral("\ufdd0"), QStringLiteral("\ufdd1"), QString(QChar(0)),
      QStringLiteral("中文"),   QStringLiteral(" "),      QStringLiteral("\U0001F600")};
  QString text;
  while (text.size() < length) {
    if (random.bounded(4) == 0) {
      text += pieces[random.bounded(static_cast<int>(pieces.size()))];
    } else {
      const qsizetype run = random.bounded(static_cast<int>(longest_run)) + 1;
      for (qsizetype i = 0; i < run; ++i)
        text += QChar(u'a' + random.bounded(26));
    }
  }
  return text;
}

// Lines of 10 000 characters as people paste them: prose, hex and Base64.
QString LongLine(const QString& kind) {
  QRandomGenerator random(4242);
  if (kind == QLatin1String("prose")) {
    static const QStringList words = {
        QStringLiteral("the"),       QStringLiteral("memo"),      QStringLiteral("wraps"),
        QStringLiteral("a"),         QStringLiteral("paragraph"), QStringLiteral("of"),
        QStringLiteral("LNuFV"),     QStringLiteral("Base64"),    QStringLiteral("characters,"),
        QStringLiteral("where"),     QStringLiteral("it"),        QStringLiteral("likes."),
        QStringLiteral("Widthwise"), QStringLiteral("i"),         QStringLiteral("WWW")};
    QString text;
    while (text.size() < 10000)
      text += words[random.bounded(static_cast<int>(words.size()))] + u' ';
    return text.left(10000);
  }
  QByteArray bytes(7500, Qt::Uninitialized);
  for (char& byte : bytes)
    byte = static_cast<char>(random.bounded(256));
  if (kind == QLatin1String("hex")) return QString::fromLatin1(bytes.left(5000).toHex());
  return Base64(bytes);
}

// The exact offsets at which the memo's visual lines start, as its layout lays them out.
QList<qsizetype> MemoLineStarts(const TMemo* memo) {
  QList<qsizetype> starts;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    memo->document()->documentLayout()->blockBoundingRect(block);  // lays the block out
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
      starts << memo->ExactOffsetOf(block.position() + block.layout()->lineAt(i).textStart());
    }
  }
  return starts;
}

// A stock editor of the memo's size and font.
std::unique_ptr<QPlainTextEdit> StockLike(const TMemo* memo) {
  auto stock = std::make_unique<QPlainTextEdit>();
  stock->setFont(memo->font());
  stock->setVerticalScrollBarPolicy(memo->verticalScrollBarPolicy());
  stock->setHorizontalScrollBarPolicy(memo->horizontalScrollBarPolicy());
  stock->resize(memo->size());
  stock->show();
  return stock;
}

// The same, shown, with the memo's and its carets drawn in no pixels, for their pixels to be
// compared; none when it can't be shown.
std::unique_ptr<QPlainTextEdit> StockToCompare(TMemo* memo) {
  std::unique_ptr<QPlainTextEdit> stock = StockLike(memo);
  if (!QTest::qWaitForWindowExposed(stock.get())) return nullptr;
  for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(memo), stock.get()})
    edit->setCursorWidth(0);
  return stock;
}

// Where the stock editor's lines start, for a text with no line breaks but LF.
QList<qsizetype> StockLineStarts(QPlainTextEdit& stock, const QString& text) {
  stock.setPlainText(text);
  QList<qsizetype> starts;
  for (QTextBlock block = stock.document()->begin(); block.isValid(); block = block.next()) {
    stock.document()->documentLayout()->blockBoundingRect(block);
    for (int i = 0; i < block.layout()->lineCount(); ++i)
      starts << block.position() + block.layout()->lineAt(i).textStart();
  }
  return starts;
}

}  // namespace

class MemoTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;

  void Open(TForm1::Converters converters) {
    form = std::make_unique<TForm1>(nullptr, converters);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  TMemo* Memo(const char* name) const { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  void Click(const char* button) {
    QTest::mouseClick(form->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
  }
  // Puts the memo's cursor at a document position and gives it the keyboard.
  void PlaceCursor(TMemo* memo, int position, int anchor = -1) {
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setFocus();
  }
  void Paste(TMemo* memo, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  }
  QString Copy(TMemo* memo) {
    QApplication::clipboard()->clear();
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
  }
  // The document positions at which soft breaks stand, as (end of one block, start of next).
  static QList<int> SoftBreakStarts(const TMemo* memo) {
    QList<int> starts;
    for (QTextBlock block = memo->document()->begin().next(); block.isValid();
         block = block.next()) {
      const QString before = memo->ExactText(block.position() - 1, block.position());
      if (before.isEmpty()) starts << block.position();
    }
    return starts;
  }

 private slots:
  void cleanup() { form.reset(); }

  void displayTextRoundTripsAndStaysBounded() {
    QRandomGenerator random(20261215);
    for (int round = 0; round < 300; ++round) {
      const qsizetype block_length = 2 + random.bounded(40);
      const QString text = RandomText(random, random.bounded(400), 3 * block_length);
      const DisplayText display = ToDisplayText(text, IncomingBreaks::Keep, block_length);
      QCOMPARE(FromDisplayText(display.text, display.breaks), text);
      for (const QStringView block : QStringView(display.text).split(u'\u2029')) {
        QVERIFY(block.size() <= block_length);
        if (!block.isEmpty()) QVERIFY(!block.back().isHighSurrogate() || block.size() == 1);
      }
    }
  }

  // Made a piece at a time, cut anywhere (inside a CR LF, a pair, a long run), display text is
  // what ToDisplayText() makes of the whole, for a command's result and for a paste alike.
  void displayTextInPiecesIsTheWholeTexts() {
    QRandomGenerator random(20261217);
    for (int round = 0; round < 300; ++round) {
      const qsizetype block_length = 2 + random.bounded(40);
      const QString text = RandomText(random, random.bounded(400), 3 * block_length);
      for (const IncomingBreaks incoming : {IncomingBreaks::Keep, IncomingBreaks::AsTyped}) {
        DisplayPieces pieces(incoming, block_length);
        DisplayText joined;
        for (qsizetype from = 0; from <= text.size();) {
          const qsizetype size = random.bounded(2 * static_cast<int>(block_length)) + 1;
          const bool last = from + size >= text.size();
          const DisplayText& piece = pieces.Add(
              QStringView(text).sliced(from).first(std::min(size, text.size() - from)), last);
          joined.text += piece.text;
          joined.breaks.insert(joined.breaks.end(), piece.breaks.begin(), piece.breaks.end());
          if (last) break;
          from += size;
        }
        const DisplayText whole = ToDisplayText(text, incoming, block_length);
        QCOMPARE(joined.text, whole.text);
        QVERIFY(joined.breaks == whole.breaks);
      }
    }
  }

  // Made where the text stands, display text is what ToDisplayText() makes, or, when a run needs a
  // soft break, nothing, with the text untouched.
  void displayTextInPlaceIsTheSameOrNothing() {
    QRandomGenerator random(20261216);
    for (int round = 0; round < 300; ++round) {
      const qsizetype block_length = 2 + random.bounded(40);
      const QString text = RandomText(random, random.bounded(400), 2 * block_length);
      std::u16string in_place = text.toStdU16String();
      const DisplayText display = ToDisplayText(text, IncomingBreaks::Keep, block_length);
      const std::optional<std::vector<BreakKind>> breaks =
          ToDisplayTextInPlace(in_place, block_length);
      if (std::find(display.breaks.begin(), display.breaks.end(), BreakKind::Soft) !=
          display.breaks.end()) {
        QVERIFY(!breaks.has_value());
        QCOMPARE(QString::fromStdU16String(in_place), text);
      } else {
        QVERIFY(breaks.has_value());
        QCOMPARE(QString::fromStdU16String(in_place), display.text);
        QVERIFY(*breaks == display.breaks);
      }
    }
  }

  void pastedBreaksBecomeTypedOnesAndCopiedOnesLf() {
    const DisplayText pasted = ToDisplayText(u"a\rb\nc\r\nd\u2029e", IncomingBreaks::AsTyped);
    QCOMPARE(FromDisplayText(pasted.text, pasted.breaks),
             QStringLiteral("a\r\nb\r\nc\r\nd\u2029e"));
    const DisplayText kept = ToDisplayText(u"a\rb\nc\r\nd");
    QCOMPARE(FromDisplayText(kept.text, kept.breaks, OutgoingBreaks::Clipboard),
             QStringLiteral("a\rb\nc\nd"));
  }

  void commandsKeepEveryCharacter_data() {
    QTest::addColumn<int>("code_page");
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char* name, int code_page, const QByteArray& bytes) {
      QTest::newRow(name) << code_page << bytes;
    };
    for (const int page : {1252, 936}) {
      const QByteArray tag = QByteArray::number(page) + " ";
      row(tag + "lone LF", page, "a\nb");
      row(tag + "lone CR", page, "a\rb\r");
      row(tag + "CR LF", page, "a\r\nb\r\n");
      row(tag + "mixed breaks", page, "\n\r\r\n\n\r\rx\r\n\r");
      row(tag + "LF CR is two breaks", page, "a\n\rb");
      row(tag + "zero characters", page, QByteArray("a\0b\0", 4));
      row(tag + "tab and spaces", page, "a\t b  ");
    }
    row("1252 no-break space", 1252,
        "a\xa0"
        "b");
    row("1252 characters toPlainText changes", 1252, "\xa0\r\xa0\n");
    row("936 Chinese", 936, "\xd6\xd0\xce\xc4\r\n\xd6\xd0\n");
    row("936 ideographic space", 936,
        "\xa1\xa1"
        "x");
  }

  void commandsKeepEveryCharacter() {
    QFETCH(int, code_page);
    QFETCH(QByteArray, bytes);
    Open(code_page == 1252 ? ConvertersFor<1252>() : ConvertersFor<936>());
    // 解密 then 加密 gives the same Base64 text, so no character changed in the upper memo.
    Memo("Memo2")->SetExactText(Base64(bytes));
    Click("Button4");
    Click("Button3");
    QCOMPARE(Memo("Memo2")->ExactText(), Base64(bytes));
  }

  void unicodeSeparatorsAndNoBreakSpaceSurviveAsCharacters() {
    // Characters that the text document would take as block breaks, or that toPlainText() and
    // the copied fragment would replace.
    Open(TForm1::CodecConverters());
    const QString text = QStringLiteral("a\u00a0b\u2028c\u2029d\ufdd0e\ufdd1f") + QChar(0) + "g";
    Memo("Memo1")->SetExactText(text);
    QCOMPARE(Memo("Memo1")->ExactText(), text);
    Memo("Memo1")->selectAll();
    QCOMPARE(Copy(Memo("Memo1")), text);
    Memo("Memo2")->clear();
    Paste(Memo("Memo2"), text);
    QCOMPARE(Memo("Memo2")->ExactText(), text);
  }

  void typingKeepsTheBreaksItDoesNotTouch() {
    Open(ConvertersFor<1252>());
    TMemo* memo1 = Memo("Memo1");
    Memo("Memo2")->SetExactText(u"YQpiCmM=");  // a LF b LF c
    Click("Button4");
    PlaceCursor(memo1, memo1->document()->characterCount() - 1);
    QTest::keyClicks(memo1, "d");
    Click("Button3");
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("YQpiCmNk"));
    QTest::keyClick(memo1, Qt::Key_Return);
    QTest::keyClicks(memo1, "e");
    Click("Button3");
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("YQpiCmNkDQpl"));
    // Enter in the middle of a line ending in LF: the new break is CR LF, the old one stays LF.
    PlaceCursor(memo1, 1);
    QTest::keyClick(memo1, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(memo1->ExactText(), QStringLiteral("a\r\n\nb\ncd\r\ne"));
    // Joining two lines keeps the break that is left.
    PlaceCursor(memo1, 3);
    QTest::keyClick(memo1, Qt::Key_Backspace);
    QCOMPARE(memo1->ExactText(), QStringLiteral("a\r\nb\ncd\r\ne"));
    PlaceCursor(memo1, 2, 0);
    QTest::keyClick(memo1, Qt::Key_Delete);
    QCOMPARE(memo1->ExactText(), QStringLiteral("b\ncd\r\ne"));
  }

  void pastedSeparatorsAndNoBreakSpacesStayThemselves() {
    Open(ConvertersFor<1252>());
    TMemo* memo1 = Memo("Memo1");
    memo1->setFocus();
    Paste(memo1, QStringLiteral("a\u00a0b\u2028c"));
    Click("Button3");
    QCOMPARE(Memo("Memo2")->ExactText(), Base64("a\xa0"
                                                "b?c"));
    Paste(memo1, QStringLiteral("\nx\ry\r\n"));
    QCOMPARE(memo1->ExactText(), QStringLiteral("a\u00a0b\u2028c\r\nx\r\ny\r\n"));
  }

  void undoBringsBackTheTextACommandReplaced() {
    Open(ConvertersFor<1252>());
    const QString own = QStringLiteral("mine\rwith\nbreaks\u00a0") + QChar(0);
    Memo("Memo1")->SetExactText(own);
    Memo("Memo2")->SetExactText(u"TWFu");
    Click("Button4");
    Memo("Memo1")->setFocus();
    QTest::keyClick(Memo("Memo1"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Memo("Memo1")->ExactText(), own);
  }

  void longParagraphIsHeldInBoundedBlocks() {
    Open(TForm1::CodecConverters());
    const QString text = QString(u'x').repeated(3 * kDisplayBlockLength + 5);
    Memo("Memo1")->SetExactText(text);
    QVERIFY(Memo("Memo1")->document()->blockCount() >= 4);
    for (QTextBlock block = Memo("Memo1")->document()->begin(); block.isValid();
         block = block.next()) {
      QVERIFY(block.length() - 1 <= kDisplayBlockLength);
    }
    QCOMPARE(Memo("Memo1")->ExactText(), text);
  }

  // The arrow keys pass a soft break as if it were not there: one press, one character; Ctrl, one
  // word, even one the break cuts; Shift selects exactly the characters passed.
  void arrowKeysPassSoftBreaksAsNothing() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const QString text = QString(u'x').repeated(5000) + QStringLiteral(" next word");
    memo->SetExactText(text);
    const int soft = SoftBreakStarts(memo).value(0);
    QVERIFY(soft > 0);
    const qsizetype cut = soft - 1;  // characters before the soft break
    const auto exact_offset = [memo] {
      return memo->ExactText(0, memo->textCursor().position()).size();
    };
    PlaceCursor(memo, soft - 3);
    for (const qsizetype expected : {cut - 1, cut, cut + 1, cut + 2, cut + 3}) {
      QTest::keyClick(memo, Qt::Key_Right);
      QCOMPARE(exact_offset(), expected);
    }
    for (const qsizetype expected : {cut + 2, cut + 1, cut, cut - 1}) {
      QTest::keyClick(memo, Qt::Key_Left);
      QCOMPARE(exact_offset(), expected);
    }
    for (int i = 0; i < 4; ++i)
      QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(Copy(memo), QStringLiteral("xxxx"));
    QCOMPARE(exact_offset(), cut + 3);
    // The run of x's is one word across the break.
    PlaceCursor(memo, 0);
    QTest::keyClick(memo, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(exact_offset(), 5001);
    QTest::keyClick(memo, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(exact_offset(), 0);
  }

  void editingRightAtASoftBreak() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    QString text;
    for (int i = 0; text.size() < 2 * kDisplayBlockLength; ++i)
      text += QChar(u'a' + i % 26);
    memo->SetExactText(text);
    const int at = SoftBreakStarts(memo).value(0);
    QVERIFY(at > 0);
    const qsizetype exact = at - 1;  // characters before the soft break
    // Backspace at the start of the block after it takes the character before the break.
    PlaceCursor(memo, at);
    QTest::keyClick(memo, Qt::Key_Backspace);
    text.remove(exact - 1, 1);
    QCOMPARE(memo->ExactText(), text);
    // Delete at the end of the block before it takes the character after the break.
    PlaceCursor(memo, at - 2);
    QTest::keyClick(memo, Qt::Key_Delete);
    text.remove(exact - 1, 1);
    QCOMPARE(memo->ExactText(), text);
    // Typing and pasting on either side of it put the characters there, and nothing else.
    PlaceCursor(memo, at - 2);
    QTest::keyClicks(memo, "12");
    text.insert(exact - 1, QStringLiteral("12"));
    QCOMPARE(memo->ExactText(), text);
    const int next_start = SoftBreakStarts(memo).value(0);
    PlaceCursor(memo, next_start);
    Paste(memo, QStringLiteral("P\nQ"));
    text.insert(next_start - 1, QStringLiteral("P\r\nQ"));
    QCOMPARE(memo->ExactText(), text);
  }

  void blocksJoinedByEditsAreCutAgain() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    QString text = QString(u'x').repeated(3 * kDisplayBlockLength);
    memo->SetExactText(text);
    // Selecting just the soft break and deleting it joins two full blocks, losing no character.
    const int at = SoftBreakStarts(memo).value(0);
    PlaceCursor(memo, at, at - 1);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->ExactText(), text);
    const qsizetype joined = memo->textCursor().block().length() - 1;
    QVERIFY(joined > kDisplayBlockLength);
    // Characters typed there make it too long, and it is cut again.
    const QString typed(2 * kDisplayBlockLength - joined + 1, u'y');
    QTest::keyClicks(memo, typed);
    text.insert(at - 1, typed);
    QCOMPARE(memo->ExactText(), text);
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      QVERIFY(block.length() - 1 <= 2 * kDisplayBlockLength);
    }
    const QString start = QString(u'x').repeated(3 * kDisplayBlockLength);
    while (memo->document()->isUndoAvailable() && memo->ExactText() != start)
      memo->undo();
    QCOMPARE(memo->ExactText(), start);
  }

  void copyOfASelectionAcrossASoftBreakIsExact() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo2");
    QString text;
    for (int i = 0; text.size() < 2 * kDisplayBlockLength; ++i)
      text += QChar(u'A' + i % 26);
    text += QStringLiteral("\r\nend");
    memo->SetExactText(text);
    const int at = SoftBreakStarts(memo).value(0);
    PlaceCursor(memo, at + 10, at - 10);
    // Document positions past the soft break are one ahead of the text's.
    QCOMPARE(Copy(memo), text.mid(at - 10, 19));
    memo->selectAll();
    QCOMPARE(Copy(memo), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }

  void longLinePastedDecodedAndCopiedBackExactly() {
    Open(TForm1::CodecConverters());
    // Letters and digits with no break opportunity, as one line of Base64 text.
    QByteArray plain;
    for (int i = 0; plain.size() < 300000; ++i)
      plain += char('0' + i % 75);
    const QString base64 = Base64(plain);
    Memo("Memo2")->setFocus();
    Paste(Memo("Memo2"), base64);
    QCOMPARE(Memo("Memo2")->ExactText(), base64);
    QVERIFY(Memo("Memo2")->document()->blockCount() > base64.size() / kDisplayBlockLength);
    Click("Button4");
    QCOMPARE(Memo("Memo1")->ExactText(), QString::fromLatin1(plain));
    Memo("Memo1")->selectAll();
    QCOMPARE(Copy(Memo("Memo1")), QString::fromLatin1(plain));
    Memo("Memo2")->selectAll();
    QCOMPARE(Copy(Memo("Memo2")), base64);
  }

  // A soft break stands where the paragraph wraps anyway: the memo's lines start where a stock
  // editor's of its size and font start, after the text comes in and after edits on either side
  // of a break (which move it to where its line wraps now).
  void softBreaksFallWhereAStockEditorWraps_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("prose") << QStringLiteral("prose");
    QTest::newRow("hex") << QStringLiteral("hex");
    QTest::newRow("base64") << QStringLiteral("base64");
  }
  void softBreaksFallWhereAStockEditorWraps() {
    QFETCH(QString, kind);
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const std::unique_ptr<QPlainTextEdit> stock = StockLike(memo);
    QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
    QCOMPARE(stock->viewport()->width(), memo->viewport()->width());
    // Two paragraphs, so that the second starts after a line break.
    const QString text = LongLine(kind) + u'\n' + LongLine(kind).left(9000);
    memo->SetExactText(text);
    QVERIFY(SoftBreakStarts(memo).size() >= 4);
    QCOMPARE(MemoLineStarts(memo), StockLineStarts(*stock, text));

    // Typed into the block before the last soft break, deleted at the start of the block after
    // it, and pasted into the middle of a block: the last of these moves every line after it.
    const int last = SoftBreakStarts(memo).back();
    PlaceCursor(memo, last - 30);
    QTest::keyClicks(memo, "Zq ");
    PlaceCursor(memo, SoftBreakStarts(memo).back());
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(MemoLineStarts(memo), StockLineStarts(*stock, memo->ExactText()));
    PlaceCursor(memo, SoftBreakStarts(memo).back() - 2000);
    Paste(memo, LongLine(kind).left(5000));
    QCOMPARE(MemoLineStarts(memo), StockLineStarts(*stock, memo->ExactText()));
    // Undone, the text and its lines are as they were.
    while (memo->document()->isUndoAvailable() && memo->ExactText() != text)
      memo->undo();
    QCOMPARE(memo->ExactText(), text);
    QCOMPARE(MemoLineStarts(memo), StockLineStarts(*stock, text));
  }

  // An edit at the top of a long paragraph moves the lines of the whole screen below it.
  void anEditKeepsTheScreenWrappedAsAStockEditor() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const std::unique_ptr<QPlainTextEdit> stock = StockLike(memo);
    QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
    const QString text = LongLine(QStringLiteral("hex"));
    memo->SetExactText(text);
    // The screen shows the lines around the first soft break.
    PlaceCursor(memo, SoftBreakStarts(memo).value(0) + 200);
    memo->ensureCursorVisible();
    PlaceCursor(memo, SoftBreakStarts(memo).value(0) - 500);
    QTest::keyClicks(memo, "abc");
    const qsizetype screen_end = memo->ExactOffsetOf(
        memo->cursorForPosition(memo->viewport()->rect().bottomRight()).position());
    const QList<qsizetype> expected = StockLineStarts(*stock, memo->ExactText());
    const QList<qsizetype> shown = MemoLineStarts(memo);
    const auto on_screen = [screen_end](const QList<qsizetype>& starts) {
      QList<qsizetype> first;
      for (const qsizetype start : starts)
        if (start <= screen_end) first << start;
      return first;
    };
    QVERIFY(screen_end > memo->ExactOffsetOf(SoftBreakStarts(memo).value(0)));
    QCOMPARE(on_screen(shown), on_screen(expected));
  }

  // A text that replaces another, read down past its first soft break, looks as it does in a stock
  // editor given it anew: the memo opens it at its start, where it would otherwise keep the
  // old text's place and the fraction of a pixel Qt's editor carries from scroll to scroll.
  void aReplacedTextShowsAsAStockEditorShowsIt() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const std::unique_ptr<QPlainTextEdit> stock = StockLike(memo);
    QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
    memo->setCursorWidth(0);
    stock->setCursorWidth(0);
    memo->SetExactText(LongLine(QStringLiteral("prose")));
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    const QString text = LongLine(QStringLiteral("hex"));
    memo->SetExactText(text);
    stock->setPlainText(text);
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    // The screen shows the first soft break near its bottom, reached by scrolling down.
    const int first_break_line = memo->document()->firstBlock().layout()->lineCount();
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(memo), stock.get()}) {
      edit->verticalScrollBar()->setValue(first_break_line - 6);
    }
    QApplication::processEvents();
    QCOMPARE(memo->viewport()->grab().toImage(), stock->viewport()->grab().toImage());
  }

  // What the memo paints is what a stock editor of its size and font paints for the same text,
  // pixel for pixel: lines of 10 000 characters, a paragraph past the budget of cuts laid out when
  // the text comes in, and the lines below the screen after an edit above them. Each is compared
  // with the screen's top a few lines above the first soft break, above the second, at the first
  // (a display block's first line at the top), and at the end.
  void theMemoPaintsWhatAStockEditorPaints_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("edited");
    for (const char* kind : {"prose", "hex", "base64"}) {
      const QString name = QString::fromLatin1(kind);
      QTest::newRow(kind) << name << 2 << false;
      QTest::newRow(qPrintable(name + QStringLiteral(" past the budget"))) << name << 8 << false;
      QTest::newRow(qPrintable(name + QStringLiteral(" edited above"))) << name << 2 << true;
    }
  }
  void theMemoPaintsWhatAStockEditorPaints() {
    QFETCH(QString, kind);
    QFETCH(int, lines);
    QFETCH(bool, edited);
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const std::unique_ptr<QPlainTextEdit> stock = StockToCompare(memo);
    QVERIFY(stock);
    // `lines` lines of 10 000 characters in one paragraph, the first one again after a line break.
    QString text;
    for (int line = 0; line < lines; ++line)
      text += LongLine(kind).mid(line * 7) + LongLine(kind).left(line * 7);
    text += u'\n' + LongLine(kind);
    memo->SetExactText(text);
    QApplication::processEvents();
    if (edited) {
      // Typed at the top: every line below moves, the screen's at once, the others when shown.
      PlaceCursor(memo, 20);
      QTest::keyClicks(memo, "Zq9");
      text = memo->ExactText();
    }
    stock->setPlainText(text);
    const auto show_at = [&](int top) {
      for (int round = 0; round < 2; ++round) {
        // The memo puts what it shows in place as it paints, which may move the lines above.
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(memo), stock.get()})
          edit->verticalScrollBar()->setValue(top);
        QApplication::processEvents();
      }
    };
    // Shown down to the end once, the memo's lines are all laid out and counted as a stock
    // editor's.
    show_at(memo->verticalScrollBar()->maximum());
    show_at(memo->verticalScrollBar()->maximum());
    QCOMPARE(memo->verticalScrollBar()->maximum(), stock->verticalScrollBar()->maximum());
    QList<int> break_lines;
    for (QTextBlock block = memo->document()->begin().next(); block.isValid();
         block = block.next()) {
      if (memo->ExactText(block.position() - 1, block.position()).isEmpty())
        break_lines << block.firstLineNumber();
    }
    QVERIFY(break_lines.size() >= (lines > 2 ? 16 : 3));
    // Past the budget, the breaks near the paragraph's end.
    const int first = lines > 2 ? static_cast<int>(break_lines.size()) - 3 : 0;
    const QList<std::pair<const char*, int>> tops = {
        {"above the first break", break_lines[first] - 3},
        {"above the second break", break_lines[first + 1] - 3},
        {"at the first break", break_lines[first]},
        {"at the end", stock->verticalScrollBar()->maximum()}};
    for (const auto& [where, top] : tops) {
      show_at(top);
      QCOMPARE(memo->verticalScrollBar()->value(), stock->verticalScrollBar()->value());
      const QImage shown = memo->viewport()->grab().toImage();
      const QImage expected = stock->viewport()->grab().toImage();
      QVERIFY2(shown == expected, where);
    }
  }

  // Ctrl+End right after a long line comes in answers at once, its soft breaks put in place in
  // idle time; once they are, the end shows what a stock editor shows there, also after the text
  // was replaced again and the replacement undone while they were being put in place.
  void aJumpToTheEndShowsWhatAStockEditorShows_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("undone");
    for (const char* kind : {"prose", "hex", "base64"}) {
      const QString name = QString::fromLatin1(kind);
      QTest::newRow(kind) << name << false;
      QTest::newRow(qPrintable(name + QStringLiteral(" replaced and undone"))) << name << true;
    }
  }
  void aJumpToTheEndShowsWhatAStockEditorShows() {
    QFETCH(QString, kind);
    QFETCH(bool, undone);
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    const std::unique_ptr<QPlainTextEdit> stock = StockToCompare(memo);
    QVERIFY(stock);
    // A line of 300 000 characters replaces a text of 800 000, so that between them they take the
    // road of a large replacement; most of its soft breaks are placed without a layout.
    QString text;
    for (int part = 0; part < 30; ++part)
      text += LongLine(kind).mid(part % 5);
    const QString filler = LongLine(QStringLiteral("prose")).repeated(80);
    memo->SetExactText(filler);
    memo->SetExactText(text);
    QApplication::processEvents();
    if (undone) {
      memo->SetExactText(filler + text.mid(3));
      QApplication::processEvents();
      QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(memo->ExactText(), text);
    }
    QVERIFY(!memo->SoftBreaksInPlace());
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    QVERIFY(memo->textCursor().atEnd());
    QTRY_VERIFY_WITH_TIMEOUT(memo->SoftBreaksInPlace(), 60000);
    QApplication::processEvents();
    stock->setPlainText(text);
    QApplication::processEvents();
    QTest::keyClick(stock.get(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(memo->verticalScrollBar()->maximum(), stock->verticalScrollBar()->maximum());
    QCOMPARE(memo->verticalScrollBar()->value(), stock->verticalScrollBar()->value());
    QVERIFY(memo->viewport()->grab().toImage() == stock->viewport()->grab().toImage());
    QCOMPARE(memo->ExactText(), text);
  }

  // Random edits anywhere, soft breaks included, against what each edit must do to the text.
  void randomEditsChangeOnlyWhatTheyTouch() {
    Open(TForm1::CodecConverters());
    TMemo* memo = Memo("Memo1");
    QRandomGenerator random(151226);
    const QString start = RandomText(random, 3 * kDisplayBlockLength, kDisplayBlockLength + 500);
    memo->SetExactText(start);
    QCOMPARE(memo->ExactText(), start);
    QStringList history = {QString(), start};  // the memo was empty before it was given `start`
    for (int step = 0; step < 400; ++step) {
      const int end = memo->document()->characterCount() - 1;
      const int position = random.bounded(end + 1);
      const QString before = memo->ExactText(0, position);
      const QString after = memo->ExactText(position, end);
      QCOMPARE(before + after, memo->ExactText());
      PlaceCursor(memo, position);
      QString expected;
      switch (random.bounded(7)) {
        case 0:
          QTest::keyClicks(memo, "z");
          expected = before + "z" + after;
          break;
        case 1:
          QTest::keyClick(memo, Qt::Key_Return);
          expected = before + "\r\n" + after;
          break;
        case 2: {
          const QString pasted = RandomText(random, random.bounded(30), 10);
          Paste(memo, pasted);
          QString typed = pasted;
          typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
          expected = before + typed.replace(QStringLiteral("\n"), QStringLiteral("\r\n")) + after;
          break;
        }
        case 3:
        case 4: {
          const bool backward = random.bounded(2) == 0;
          QTest::keyClick(memo, backward ? Qt::Key_Backspace : Qt::Key_Delete);
          const QString now = memo->ExactText();
          // One character, a surrogate pair or one line break went, on the side pressed for.
          const qsizetype gone = before.size() + after.size() - now.size();
          QVERIFY2(gone >= 0 && gone <= 2, qPrintable(QString::number(gone)));
          if (backward) {
            QCOMPARE(now, before.left(before.size() - gone) + after);
          } else {
            QCOMPARE(now, before + after.mid(gone));
          }
          expected = now;
          break;
        }
        case 5:
        case 6: {
          // A selection typed over or deleted: what is around it stays as it was.
          const int other = random.bounded(end + 1);
          const int from = std::min(position, other);
          const int to = std::max(position, other);
          // With nothing selected, Backspace would take a character: type instead.
          const QString typed =
              from == to || random.bounded(2) == 0 ? QStringLiteral("y") : QString();
          expected = memo->ExactText(0, from) + typed + memo->ExactText(to, end);
          PlaceCursor(memo, other, position);
          if (typed.isEmpty()) {
            QTest::keyClick(memo, Qt::Key_Backspace);
          } else {
            QTest::keyClicks(memo, typed);
          }
          break;
        }
      }
      QCOMPARE(memo->ExactText(), expected);
      history << expected;
    }
    // Undo walks back through the states exactly (typing next to the last typed character is
    // one step with it), to the text the memo was given and then to the empty memo.
    qsizetype state = history.size() - 1;
    while (memo->document()->isUndoAvailable()) {
      memo->undo();
      state = history.lastIndexOf(memo->ExactText(), state);
      QVERIFY(state >= 0);
    }
    QCOMPARE(state, 0);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  MemoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "memo_test.moc"
