// What a screen reader reads of the memos: the exact text, its lines and words, the caret and the
// selection, in offsets of the exact text, with no trace of the soft breaks that cut long lines.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>

#include "Memo.h"
#include "MemoText.h"
#include "Unit1.h"

namespace {

// What the memos told screen readers of changes to their text.
struct Change {
  QAccessible::Event type;
  int position;
  int removed;
  QString inserted;
};
QList<Change> told;

void Record(QAccessibleEvent* event) {
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
      told << Change{event->type(), insert->changePosition(), 0, insert->textInserted()};
      break;
    }
    case QAccessible::TextRemoved: {
      auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
      told << Change{event->type(),
                     remove->changePosition(),
                     static_cast<int>(remove->textRemoved().size()),
                     {}};
      break;
    }
    case QAccessible::TextUpdated: {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      told << Change{event->type(), update->changePosition(),
                     static_cast<int>(update->textRemoved().size()), update->textInserted()};
      break;
    }
    default:
      break;
  }
}

// Prose of `length` characters with no line break.
QString Prose(qsizetype length) {
  const QString words =
      QStringLiteral("Wide mime bits fill lines in time, when iiii and WWW meet. ");
  return words.repeated(length / words.size() + 1).left(length);
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  TMemo* memo = nullptr;

  QAccessibleTextInterface* Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
  }
  // The exact offsets at which the memo's visual lines start.
  QList<int> LineStarts() const {
    QList<int> starts;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      memo->document()->documentLayout()->blockBoundingRect(block);
      for (int i = 0; i < block.layout()->lineCount(); ++i) {
        starts << static_cast<int>(
            memo->ExactOffsetOf(block.position() + block.layout()->lineAt(i).textStart()));
      }
    }
    return starts;
  }
  // Tells of the memo's changes as Qt's text control does while a screen reader listens, which it
  // does not offscreen.
  void TellChangesAsQtDoes() {
    // The handler installed last, the memos': updateAccessibility() tells it nothing while no
    // screen reader listens.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    QTextDocument* document = memo->document();
    QObject::connect(document, &QTextDocument::contentsChange, memo,
                     [this, document, handler](int from, int removed, int added) {
                       QTextCursor inserted(document);
                       inserted.setPosition(from);
                       inserted.setPosition(std::min(document->characterCount() - 1, from + added),
                                            QTextCursor::KeepAnchor);
                       const QString spaces(removed, u' ');
                       if (removed == 0) {
                         QAccessibleTextInsertEvent event(memo, from, inserted.selectedText());
                         handler(&event);
                       } else if (added == 0) {
                         QAccessibleTextRemoveEvent event(memo, from, spaces);
                         handler(&event);
                       } else {
                         QAccessibleTextUpdateEvent event(memo, from, spaces,
                                                          inserted.selectedText());
                         handler(&event);
                       }
                     });
  }
  // The document position of the first soft break, or -1.
  int SoftBreak() const {
    for (QTextBlock block = memo->document()->begin().next(); block.isValid();
         block = block.next()) {
      if (memo->ExactOffsetOf(block.position()) == memo->ExactOffsetOf(block.position() - 1)) {
        return block.position() - 1;
      }
    }
    return -1;
  }
  void Paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  }

 private slots:
  void initTestCase() {
    // Before any memo, so that the memos' handler passes what it tells on to this one.
    QAccessible::installUpdateHandler(Record);
  }
  void init() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    memo = form->findChild<TMemo*>(QStringLiteral("Memo1"));
  }
  void cleanup() { form.reset(); }

  // A pasted line of 5 004 characters, cut for display by a soft break inside a word, is read as
  // it was pasted: one line, the word whole, every offset counted in the pasted text.
  void aLongLineIsReadAsOneLine() {
    // Words, then one of 3 000 characters that the soft break after 4 096 cuts, having no space
    // to be cut after.
    QString line = QStringLiteral("lorem ipsum ").repeated(167);
    const QString word = QStringLiteral("Q") + QString(2999, u'x');
    line += word;
    const QString text = QStringLiteral("first\r\n") + line + QStringLiteral("\r\nlast");
    Paste(text);
    QCOMPARE(memo->ExactText(), text);
    QVERIFY(SoftBreak() > 0);

    QAccessibleTextInterface* accessible = Text();
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->characterCount(), text.size());
    QCOMPARE(accessible->text(0, -1), text);

    const int line_start = 7;
    const int spanning = line_start + 4093;  // inside the long word
    int start = -1;
    int end = -1;
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::ParagraphBoundary, &start, &end),
             line + QStringLiteral("\r\n"));
    QCOMPARE(start, line_start);
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::WordBoundary, &start, &end), word);
    QCOMPARE(start, line_start + 2004);
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::CharBoundary, &start, &end),
             QString(text[spanning]));
    QCOMPARE(accessible->textAfterOffset(spanning, QAccessible::ParagraphBoundary, &start, &end),
             QStringLiteral("last"));
    QCOMPARE(accessible->textBeforeOffset(line_start, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("first\r\n"));
    QCOMPARE(line.size(), 5004);
    // A CR LF is one character to step over, two to count.
    QCOMPARE(accessible->textAtOffset(5, QAccessible::CharBoundary, &start, &end),
             QStringLiteral("\r\n"));
    QCOMPARE(end, 7);
  }

  // The caret and the selection are told and set in offsets of the exact text, on both sides of a
  // soft break and of a CR LF.
  void caretAndSelectionAreExactOffsets() {
    const QString text = QStringLiteral("ab\r\n") + QString(9000, u'x') + QStringLiteral("\r\nz");
    memo->SetExactText(text);
    QAccessibleTextInterface* accessible = Text();
    QVERIFY(accessible != nullptr);
    for (const int offset :
         {0, 2, 4, 4 + 4096, 4 + 4097, 4 + 9000, 4 + 9002, static_cast<int>(text.size())}) {
      accessible->setCursorPosition(offset);
      QCOMPARE(accessible->cursorPosition(), offset);
      QCOMPARE(memo->textCursor().position(), memo->PositionOfExact(offset));
    }
    accessible->setSelection(0, 3, 4 + 4100);
    int start = -1;
    int end = -1;
    accessible->selection(0, &start, &end);
    QCOMPARE(start, 2);  // inside the CR LF: the break is selected whole
    QCOMPARE(end, 4 + 4100);
    QCOMPARE(accessible->selectionCount(), 1);
    // The keyboard moves the caret one character at a time across the soft break.
    accessible->setCursorPosition(4 + 4095);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Right);
    QCOMPARE(accessible->cursorPosition(), 4 + 4096);
    QTest::keyClick(memo, Qt::Key_Right);
    QCOMPARE(accessible->cursorPosition(), 4 + 4097);
  }

  // A line is what the memo shows as one: the caret's line, from where it starts to where the
  // next starts, a soft break nowhere inside one, the last with the break that ends it.
  void aLineIsTheLineOnScreen() {
    const QString text = Prose(10000) + QStringLiteral("\r\nend");
    memo->SetExactText(text);
    QVERIFY(SoftBreak() > 0);
    const QList<int> starts = LineStarts();
    QVERIFY(starts.size() > 100);
    QAccessibleTextInterface* accessible = Text();
    const int soft = static_cast<int>(memo->ExactOffsetOf(SoftBreak() + 1));
    QVERIFY(starts.contains(soft));
    int start = -1;
    int end = -1;
    for (const int offset : {0, 1, 68, soft - 1, soft, soft + 3, 9999, 10000, 10001, 10002}) {
      const auto line = std::upper_bound(starts.begin(), starts.end(), offset) - 1;
      const int expected_end =
          line + 1 == starts.end() ? static_cast<int>(text.size()) : *(line + 1);
      const QString got = accessible->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
      QCOMPARE(start, *line);
      QCOMPARE(end, expected_end);
      QCOMPARE(got, text.mid(start, end - start));
      QVERIFY(end - start < 200);
    }
    // Down and Up as a screen reader follows them: the line after is the next one on screen.
    accessible->textAfterOffset(soft - 1, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, soft);
    accessible->textBeforeOffset(soft, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(end, soft);
  }

  // A character's box is its glyph's: as wide as the font draws it, where the memo draws it.
  void characterBoxesAreTheGlyphs() {
    const QString text = QStringLiteral("iWm ") + Prose(6000);
    memo->SetExactText(text);
    QAccessibleTextInterface* accessible = Text();
    const QFontMetrics metrics(memo->font());
    const QRect i = accessible->characterRect(0);
    const QRect w = accessible->characterRect(1);
    QCOMPARE(i.width(), metrics.horizontalAdvance(u'i'));
    QCOMPARE(w.width(), metrics.horizontalAdvance(u'W'));
    QVERIFY(w.width() > i.width());
    QCOMPARE(w.left(), i.left() + i.width());
    QCOMPARE(w.top(), i.top());
    QVERIFY(i.height() >= metrics.height() - 1);
    // Where the caret stands before it, and the point in it finds it again.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(1);
    QCOMPARE(w.left(), memo->viewport()->mapToGlobal(memo->cursorRect(cursor).topLeft()).x());
    // Points of the box find it, on its right half too, nearer the caret after it. (Its left
    // pixel may hold the end of the glyph before: glyphs' edges fall between pixels.)
    for (const int x : {w.left() + 1, w.center().x(), w.right()}) {
      QCOMPARE(accessible->offsetAtPoint(QPoint(x, w.center().y())), 1);
    }
    // The first character after a soft break starts a line at the left margin.
    memo->setTextCursor(QTextCursor(memo->document()->findBlock(SoftBreak() + 1)));
    memo->ensureCursorVisible();
    const QRect after =
        accessible->characterRect(static_cast<int>(memo->ExactOffsetOf(SoftBreak() + 1)));
    QCOMPARE(after.left(), i.left());
    QVERIFY(after.width() > 1);
  }

  // A change is told in the exact text's characters: a soft break counts none, a CR LF two.
  void changesCountTheExactText() {
    QString lines;
    for (int i = 0; i < 5; ++i)
      lines += QStringLiteral("line") + QString::number(i) + QStringLiteral("\r\n");
    lines += QStringLiteral("tail");
    QCOMPARE(lines.size(), 39);
    const QString long_text = Prose(10000);
    struct Case {
      QString before;
      int removed;
    };
    QVERIFY(Text() != nullptr);
    TellChangesAsQtDoes();
    for (const Case& c : {Case{lines, 39}, Case{long_text, 10000}}) {
      memo->SetExactText(c.before);
      told.clear();
      memo->SetExactText(QStringLiteral("new"));
      QCOMPARE(told.size(), 1);
      QCOMPARE(told[0].position, 0);
      QCOMPARE(told[0].removed, c.removed);
      QCOMPARE(told[0].inserted, QStringLiteral("new"));
    }
    // A CR LF deleted with one key is two characters gone.
    memo->SetExactText(lines);
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(memo->PositionOfExact(7));
    memo->setTextCursor(cursor);
    memo->setFocus();
    told.clear();
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].type, QAccessible::TextRemoved);
    QCOMPARE(told[0].position, 5);
    QCOMPARE(told[0].removed, 2);
    // A soft break moved by an edit is no change to tell: only the typed character is.
    memo->SetExactText(long_text);
    cursor.setPosition(SoftBreak() - 20);
    memo->setTextCursor(cursor);
    const int typed_at = static_cast<int>(memo->ExactOffsetOf(SoftBreak() - 20));
    told.clear();
    QTest::keyClicks(memo, "WWWWWWWW");
    QCOMPARE(memo->ExactText(), QString(long_text).insert(typed_at, QStringLiteral("WWWWWWWW")));
    QString inserted;
    for (const Change& change : told) {
      QCOMPARE(change.removed, 0);
      inserted += change.inserted;
    }
    QCOMPARE(inserted, QStringLiteral("WWWWWWWW"));
  }

  // A word longer than the stretch the finder looks through comes in pieces that don't overlap:
  // the same piece from every offset in it. Words that fit are whole, wherever they stand.
  void aVeryLongWordComesInFixedPieces() {
    const QString word(40000, u'x');
    const QString text = QStringLiteral("a ") + word + QStringLiteral(" bb ") +
                         QString(16380, u'y') + QStringLiteral(" cc");
    memo->SetExactText(text);
    QAccessibleTextInterface* accessible = Text();
    int start = -1;
    int end = -1;
    QList<std::pair<int, int>> pieces;
    for (int offset = 2; offset < 2 + 40000; offset += 997) {
      accessible->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      QVERIFY(start <= offset && offset < end);
      QVERIFY(end - start <= 16384);
      if (!pieces.contains(std::pair(start, end))) pieces << std::pair(start, end);
    }
    // Pieces of the word, one after another, covering it.
    QCOMPARE(pieces.front().first, 2);
    QCOMPARE(pieces.back().second, 2 + 40000);
    for (qsizetype i = 1; i < pieces.size(); ++i)
      QCOMPARE(pieces[i].first, pieces[i - 1].second);
    // A word of 16 380 characters across a piece's edge comes whole from either side of it.
    const int y_start = 2 + 40000 + 4;
    for (const int offset : {y_start, 49151, 49153, y_start + 16379}) {
      accessible->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      QCOMPARE(start, y_start);
      QCOMPARE(end, y_start + 16380);
    }
    QCOMPARE(accessible->textAtOffset(1, QAccessible::WordBoundary, &start, &end),
             QStringLiteral(" "));
  }

  // Text written through the interface goes in as a paste would.
  void editingThroughTheInterface() {
    memo->SetExactText(QStringLiteral("one two"));
    auto* editable = QAccessible::queryAccessibleInterface(memo)->editableTextInterface();
    QVERIFY(editable != nullptr);
    editable->replaceText(4, 7, QStringLiteral("三\n四"));
    QCOMPARE(memo->ExactText(), QStringLiteral("one 三\r\n四"));
    editable->deleteText(0, 4);
    QCOMPARE(memo->ExactText(), QStringLiteral("三\r\n四"));
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
