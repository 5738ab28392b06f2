// What a screen reader reads of the memos: the exact text, its lines and words, the caret and the
// selection, in offsets of the exact text, with no trace of the soft breaks that cut long lines.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "Memo.h"
#include "MemoText.h"
#include "Unit1.h"

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  TMemo* memo = nullptr;

  QAccessibleTextInterface* Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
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
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::LineBoundary, &start, &end),
             line + QStringLiteral("\r\n"));
    QCOMPARE(start, line_start);
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::WordBoundary, &start, &end), word);
    QCOMPARE(start, line_start + 2004);
    QCOMPARE(accessible->textAtOffset(spanning, QAccessible::CharBoundary, &start, &end),
             QString(text[spanning]));
    QCOMPARE(accessible->textAfterOffset(spanning, QAccessible::LineBoundary, &start, &end),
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
