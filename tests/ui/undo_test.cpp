// Commands and pastes on large texts: what they write is what the codec gives for the whole text,
// and undo keeps one level of them exactly, however many have passed.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <memory>

#include "CodecViews.h"
#include "Memo.h"
#include "Unit1.h"
#include "base64.h"

namespace {

// Lines of mixed text, longer than the memos' threshold for large texts, with a line too long
// for one display block in the middle.
QString LargeText(int variant) {
  const QString words =
      QStringLiteral("Base64 文本转换 quick brown fox 加密解密 %1\r\n").arg(variant);
  QString text;
  while (text.size() < kLargeText)
    text += words;
  text.insert(text.size() / 2, QString(10000, u'q'));
  return text;
}

QString Encoded(const QString& text) {
  return QString::fromStdU16String(codec::EncodeBase64Text(CodecView(text)));
}

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;

  TMemo* Memo(const char* name) const { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  void Click(const char* button) {
    QTest::mouseClick(form->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
  }
  void Key(TMemo* memo, char key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    memo->setFocus();
    QTest::keyClick(memo, key, modifiers);
  }

 private slots:
  void init() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  // Written a piece at a time, the commands give what the codec gives for the whole text.
  void largeCommandsGiveTheCodecsResult() {
    const QString text = LargeText(1);
    Memo("Memo1")->SetExactText(text);
    Click("Button3");
    QCOMPARE(Memo("Memo2")->ExactText(), Encoded(text));
    Memo("Memo1")->SetExactText(QString());
    Click("Button4");
    QCOMPARE(Memo("Memo1")->ExactText(), text);
  }

  // A wrapper found late in a large Base64 text: the pieces written so far are dropped, and the
  // whole text is decoded with its wrapper read.
  void aLateWrapperIsReadWhole() {
    const QString text = LargeText(2);
    Memo("Memo2")->SetExactText(QStringLiteral("\"") +
                                Encoded(text).replace(u'=', QStringLiteral("\\u003d")) +
                                QStringLiteral("\""));
    Click("Button4");
    QCOMPARE(Memo("Memo1")->ExactText(), text);
  }

  // Ctrl+Z right after a large command or paste brings back the text before it, Ctrl+Z again (or
  // Ctrl+Y) the new one; edits made since are undone first. Ten commands keep one level.
  void undoKeepsOneLevelExactly() {
    TMemo* memo1 = Memo("Memo1");
    TMemo* memo2 = Memo("Memo2");
    QString previous;
    for (int round = 0; round < 10; ++round) {
      const QString text = LargeText(round);
      QApplication::clipboard()->setText(text);
      memo1->selectAll();
      Key(memo1, 'v', Qt::ControlModifier);
      QCOMPARE(memo1->ExactText(), text);
      Click("Button3");
      if (round > 0) {
        Key(memo1, 'z', Qt::ControlModifier);
        QCOMPARE(memo1->ExactText(), previous);
        Key(memo1, 'y', Qt::ControlModifier);
        QCOMPARE(memo1->ExactText(), text);
      }
      previous = text;
    }
    const QString result = memo2->ExactText();
    const QString before = Encoded(LargeText(8));
    memo2->moveCursor(QTextCursor::End);
    Key(memo2, 'a');
    QCOMPARE(memo2->ExactText(), result + QStringLiteral("a"));
    Key(memo2, 'z', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), result);
    Key(memo2, 'z', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), before);
    // One level only: nothing older is kept.
    Key(memo2, 'z', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), before);
    Key(memo2, 'z', Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo2->ExactText(), result);
  }

  // The history of edits made before a large command is kept with the text: Ctrl+Z brings the
  // text back and then undoes those edits one by one; Ctrl+Y redoes them and then the command. An
  // edit made after the undo leaves the command nothing to redo.
  void undoOfALargeCommandKeepsTheHistoryBeforeIt() {
    TMemo* memo2 = Memo("Memo2");
    Key(memo2, 'a');
    Key(memo2, ' ');
    Key(memo2, 'b');
    QCOMPARE(memo2->ExactText(), QStringLiteral("a b"));
    const int steps = memo2->document()->availableUndoSteps();
    QVERIFY(steps > 0);
    const QFont font = memo2->document()->defaultFont();
    const QTextOption option = memo2->document()->defaultTextOption();
    const QString text = LargeText(4);
    Memo("Memo1")->SetExactText(text);
    Click("Button3");
    const QString result = Encoded(text);
    QCOMPARE(memo2->ExactText(), result);
    // The document the command wrote looks and edits like the memo's own.
    QVERIFY(!memo2->isReadOnly());
    QCOMPARE(memo2->document()->defaultFont(), font);
    QCOMPARE(memo2->document()->defaultTextOption().tabStopDistance(), option.tabStopDistance());
    QCOMPARE(memo2->document()->defaultTextOption().wrapMode(), option.wrapMode());
    QCOMPARE(memo2->ExactOffsetOf(memo2->textCursor().position()), result.size());
    const QTextBlock first = memo2->document()->firstBlock();
    memo2->document()->documentLayout()->blockBoundingRect(first);
    QVERIFY(first.layout()->lineCount() > 0);
    QVERIFY(first.layout()->lineAt(0).width() <= memo2->viewport()->width());

    Key(memo2, 'z', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), QStringLiteral("a b"));
    QCOMPARE(memo2->textCursor().position(), 3);
    QCOMPARE(memo2->document()->availableUndoSteps(), steps);
    for (int step = 0; step < steps; ++step)
      Key(memo2, 'z', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), QString());
    for (int step = 0; step < steps; ++step)
      Key(memo2, 'y', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), QStringLiteral("a b"));
    Key(memo2, 'y', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), result);

    Key(memo2, 'z', Qt::ControlModifier);
    memo2->moveCursor(QTextCursor::End);
    Key(memo2, 'c');
    Key(memo2, 'y', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), QStringLiteral("a bc"));
    Key(memo2, 'z', Qt::ControlModifier);
    Key(memo2, 'y', Qt::ControlModifier);
    QCOMPARE(memo2->ExactText(), QStringLiteral("a bc"));
  }

  // A large command cancelled while it writes its result leaves the memo it writes to as it was:
  // its text, its caret, its document and the history of edits in it.
  void aCancelOverALargeTextKeepsItsHistory() {
    TMemo* memo2 = Memo("Memo2");
    const QString held = Encoded(LargeText(5));
    memo2->SetExactText(held);
    memo2->moveCursor(QTextCursor::End);
    Key(memo2, 'x');
    QTextCursor caret = memo2->textCursor();
    caret.setPosition(10);
    memo2->setTextCursor(caret);
    const QTextDocument* document = memo2->document();
    const int steps = document->availableUndoSteps();
    QString input;
    for (int variant = 0; variant < 12; ++variant)
      input += LargeText(variant);
    Memo("Memo1")->SetExactText(input);

    // Cancelled at the third turn of the event loop in the command, once it is writing.
    int looks = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
      auto* cancel = form->findChild<QPushButton*>(QStringLiteral("Cancel"));
      if (cancel->isVisible() && ++looks == 3) cancel->click();
    });
    watch.start();
    Click("Button3");
    watch.stop();
    QVERIFY(looks >= 3);

    QCOMPARE(memo2->document(), document);
    QVERIFY(memo2->ExactText() == held + QStringLiteral("x"));
    QCOMPARE(memo2->textCursor().position(), 10);
    QCOMPARE(document->availableUndoSteps(), steps);
    Key(memo2, 'z', Qt::ControlModifier);
    QVERIFY(memo2->ExactText() == held);
  }

  // A large paste into part of the text: the text around it stays, the caret follows the pasted
  // text, and undo brings back the text before it.
  void aLargePasteIntoPartOfTheText() {
    TMemo* memo = Memo("Memo1");
    memo->SetExactText(QStringLiteral("head\ntail"));
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    const QString pasted = LargeText(3).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QApplication::clipboard()->setText(pasted);
    Key(memo, 'v', Qt::ControlModifier);
    QString typed = pasted;
    typed.replace(u'\n', QStringLiteral("\r\n"));
    QCOMPARE(memo->ExactText(), QStringLiteral("head") + typed + QStringLiteral("tail"));
    QCOMPARE(memo->ExactOffsetOf(memo->textCursor().position()), 4 + typed.size());
    Key(memo, 'z', Qt::ControlModifier);
    QCOMPARE(memo->ExactText(), QStringLiteral("head\ntail"));
  }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
