#include "MemoAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "Memo.h"
#include "MemoBreaks.h"

namespace {

void RememberLength(TMemo* memo);

// Words and sentences are looked for this far around an offset, so that a query on a text of
// millions of characters without a break stays quick; a longer one is cut here.
constexpr qsizetype kBoundaryReach = 16 * 1024;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {
    RememberLength(memo);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !Memo()->isReadOnly()) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.editable = !Memo()->isReadOnly();
    state.readOnly = Memo()->isReadOnly();
    return state;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Memo()->ExactText();
    return QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface, in offsets of the exact text.
  int characterCount() const override { return static_cast<int>(Memo()->ExactLength()); }

  QString text(int start, int end) const override {
    const auto [from, to] = Clamped(start, end);
    if (from >= to) return {};
    // Whole breaks are read, and then cut to the offsets asked for.
    const int first = Memo()->PositionOfExact(from);
    const int last = Memo()->PositionOfExact(to);
    const QString text = Memo()->ExactText(first, std::min(last + 1, DocumentEnd()));
    return text.mid(from - Memo()->ExactOffsetOf(first), to - from);
  }

  int cursorPosition() const override {
    return static_cast<int>(Memo()->ExactOffsetOf(Memo()->textCursor().position()));
  }

  void setCursorPosition(int position) override {
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(Memo()->PositionOfExact(position));
    Memo()->setTextCursor(cursor);
  }

  int selectionCount() const override { return Memo()->textCursor().hasSelection() ? 1 : 0; }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    const QTextCursor cursor = Memo()->textCursor();
    if (index != 0 || !cursor.hasSelection()) return;
    *start = static_cast<int>(Memo()->ExactOffsetOf(cursor.selectionStart()));
    *end = static_cast<int>(Memo()->ExactOffsetOf(cursor.selectionEnd()));
  }

  void addSelection(int start, int end) override { setSelection(0, start, end); }

  void removeSelection(int index) override {
    if (index != 0) return;
    QTextCursor cursor = Memo()->textCursor();
    cursor.clearSelection();
    Memo()->setTextCursor(cursor);
  }

  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(Memo()->PositionOfExact(start));
    cursor.setPosition(Memo()->PositionOfExact(end), QTextCursor::KeepAnchor);
    Memo()->setTextCursor(cursor);
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    const std::pair<qsizetype, qsizetype> range = BoundariesAt(offset, type);
    *start = static_cast<int>(range.first);
    *end = static_cast<int>(range.second);
    return text(*start, *end);
  }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const qsizetype at = BoundariesAt(offset, type).first;
    if (at <= 0) {
      *start = *end = 0;
      return {};
    }
    return textAtOffset(static_cast<int>(at - 1), type, start, end);
  }

  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const qsizetype at = BoundariesAt(offset, type).second;
    if (at >= characterCount()) {
      *start = *end = characterCount();
      return {};
    }
    return textAtOffset(static_cast<int>(at), type, start, end);
  }

  // The box of the character's glyph, as drawn: from where the caret stands before it to where
  // it stands after it, as high as its line. Glyphs advance by fractions of a pixel, so each edge
  // is rounded where it falls, which keeps neighbouring boxes side by side; a line break, drawn
  // as nothing, is as wide as the font would draw it.
  QRect characterRect(int offset) const override {
    const TMemo* memo = Memo();
    const auto [from, to] = BoundariesAt(offset, QAccessible::CharBoundary);
    if (from >= to) return {};
    const int position = memo->PositionOfExact(from);
    const QTextBlock block = memo->document()->findBlock(position);
    const int in_block = position - block.position();
    const QTextLine line = LaidOut(block).lineForTextPosition(in_block);
    if (!line.isValid()) return {};
    const QPointF top = BlockTop(block) + QPointF(line.cursorToX(in_block), line.y());
    const int after = in_block + static_cast<int>(to - from);
    int width = 0;
    if (after <= line.textStart() + line.textLength()) {
      width = qRound(BlockTop(block).x() + line.cursorToX(after)) - qRound(top.x());
    } else {
      const QFontMetrics metrics(memo->document()->defaultFont(), memo->viewport());
      width = metrics.horizontalAdvance(text(static_cast<int>(from), static_cast<int>(to)));
    }
    const QRect rect(top.toPoint(), QSize(width, static_cast<int>(line.height())));
    return QRect(memo->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }

  // The character whose box holds the point. Qt's cursorForPosition() gives the place between
  // two characters nearest to it, which for a point on a glyph's right half is after the glyph;
  // it still finds the block, and the line is the one at the point's height.
  int offsetAtPoint(const QPoint& point) const override {
    const TMemo* memo = Memo();
    const QPoint local = memo->viewport()->mapFromGlobal(point);
    const int nearest = memo->cursorForPosition(local).position();
    const QTextBlock block = memo->document()->findBlock(nearest);
    const QTextLayout& layout = LaidOut(block);
    const QPointF in_block = QPointF(local) - BlockTop(block);
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      if (in_block.y() < line.y() + line.height() || i + 1 == layout.lineCount()) {
        const qreal x = in_block.x();
        const int end = line.textStart() + line.textLength();
        int on = line.xToCursor(x, QTextLine::CursorOnCharacter);
        // Inside a ligature ("fi") Qt's hit test and its caret places share the glyph out
        // differently: the character is the one between whose caret places the point lies, as
        // its box says.
        while (on > line.textStart() && line.cursorToX(on) > x)
          --on;
        while (on < end && line.cursorToX(on + 1) <= x)
          ++on;
        // Past the last character of a line that wraps is the next line's first one: a point
        // there is still on this line.
        const bool wraps =
            i + 1 < layout.lineCount() || (block.next().isValid() && IsSoft(block.next()));
        if (wraps && line.textLength() > 0) on = std::min(on, end - 1);
        return static_cast<int>(memo->ExactOffsetOf(block.position() + on));
      }
    }
    return static_cast<int>(memo->ExactOffsetOf(nearest));
  }

  void scrollToSubstring(int start, int end) override {
    setSelection(0, start, end);
    Memo()->ensureCursorVisible();
  }

  QString attributes(int offset, int* start, int* end) const override {
    // One run of the memo's own font: the text carries no formatting of its own.
    *start = 0;
    *end = characterCount();
    (void)offset;
    return {};
  }

  // QAccessibleEditableTextInterface.
  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    setSelection(0, start, end);
    Memo()->ReplaceSelection(text);
  }

 private:
  TMemo* Memo() const { return static_cast<TMemo*>(widget()); }
  int DocumentEnd() const { return Memo()->document()->characterCount() - 1; }

  std::pair<qsizetype, qsizetype> Clamped(qsizetype start, qsizetype end) const {
    const qsizetype length = characterCount();
    if (end < 0) end = length;  // -1 stands for the end
    start = std::clamp<qsizetype>(start, 0, length);
    return {start, std::clamp<qsizetype>(end, start, length)};
  }

  // The unit of `type` that holds the character at `offset`, in the exact text.
  std::pair<qsizetype, qsizetype> BoundariesAt(qsizetype offset,
                                               QAccessible::TextBoundaryType type) const {
    const qsizetype length = characterCount();
    offset = std::clamp<qsizetype>(offset, 0, length);
    switch (type) {
      case QAccessible::CharBoundary: {
        const QString here = text(static_cast<int>(offset), static_cast<int>(offset + 2));
        const bool pair = here.size() == 2 && here[0].isHighSurrogate() && here[1].isLowSurrogate();
        const bool crlf = here == QStringLiteral("\r\n");
        return {offset, std::min(length, offset + (pair || crlf ? 2 : 1))};
      }
      case QAccessible::WordBoundary:
        return Found(offset, QTextBoundaryFinder::Word);
      case QAccessible::SentenceBoundary:
        return Found(offset, QTextBoundaryFinder::Sentence);
      case QAccessible::LineBoundary:
        return VisualLine(offset);
      case QAccessible::ParagraphBoundary:
        return Line(offset);
      case QAccessible::NoBoundary:
        break;
    }
    return {0, length};
  }

  // The line of the exact text that holds `offset`, with the break that ends it: the text's own
  // lines, however the display cuts them.
  std::pair<qsizetype, qsizetype> Line(qsizetype offset) const {
    const TMemo* memo = Memo();
    const QTextDocument* document = memo->document();
    QTextBlock block = document->findBlock(memo->PositionOfExact(offset));
    // Back over soft breaks to the line's first block, and on to its last.
    QTextBlock first = block;
    while (first.previous().isValid() && IsSoft(first))
      first = first.previous();
    QTextBlock last = block;
    while (last.next().isValid() && IsSoft(last.next()))
      last = last.next();
    const qsizetype start = memo->ExactOffsetOf(first.position());
    const QTextBlock after = last.next();
    const qsizetype end =
        after.isValid() ? memo->ExactOffsetOf(after.position()) : characterCount();
    return {start, end};
  }

  static bool IsSoft(const QTextBlock& block) { return BreakBefore(block) == BreakKind::Soft; }

  // `block`'s layout at the memo's width: Qt's plain-text layout lays a block out when asked for
  // its size.
  const QTextLayout& LaidOut(const QTextBlock& block) const {
    Memo()->document()->documentLayout()->blockBoundingRect(block);
    return *block.layout();
  }

  // Where `block` is drawn in the memo's viewport.
  QPointF BlockTop(const QTextBlock& block) const {
    const QRectF box = Memo()->BlockBox(block);
    return box.topLeft() + LaidOut(block).position();
  }

  // The visual line that holds `offset`, as the memo shows it: from where the line starts to
  // where the next starts, with the break that ends it when it ends a line of the text. A soft
  // break stands where a line starts, so it is never inside one.
  std::pair<qsizetype, qsizetype> VisualLine(qsizetype offset) const {
    const TMemo* memo = Memo();
    const int position = memo->PositionOfExact(offset);
    const QTextBlock block = memo->document()->findBlock(position);
    const QTextLayout& layout = LaidOut(block);
    const QTextLine line = layout.lineForTextPosition(position - block.position());
    if (!line.isValid()) return Line(offset);
    const qsizetype start = memo->ExactOffsetOf(block.position() + line.textStart());
    if (line.lineNumber() + 1 < layout.lineCount()) {
      return {start, memo->ExactOffsetOf(block.position() +
                                         layout.lineAt(line.lineNumber() + 1).textStart())};
    }
    const QTextBlock after = block.next();
    return {start, after.isValid() ? memo->ExactOffsetOf(after.position()) : characterCount()};
  }

  // The word or sentence around `offset`, as QTextBoundaryFinder finds it in the text nearby. One
  // longer than kBoundaryReach comes in pieces of the text cut every kBoundaryReach characters,
  // the same piece from every offset in it: the finder looks a piece beyond each side of the
  // offset's piece, so it finds every unit that fits in one whole.
  std::pair<qsizetype, qsizetype> Found(qsizetype offset,
                                        QTextBoundaryFinder::BoundaryType type) const {
    const qsizetype length = characterCount();
    const qsizetype piece = offset / kBoundaryReach * kBoundaryReach;
    const qsizetype from = std::max<qsizetype>(0, piece - kBoundaryReach);
    const qsizetype to = std::min(length, piece + 2 * kBoundaryReach);
    const QString nearby = text(static_cast<int>(from), static_cast<int>(to));
    QTextBoundaryFinder finder(type, nearby);
    finder.setPosition(offset - from);
    qsizetype start = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
    finder.setPosition(offset - from);
    qsizetype end = finder.toNextBoundary();
    if (start < 0) start = 0;
    if (end < 0) end = nearby.size();
    start += from;
    end += from;
    if (end - start <= kBoundaryReach) return {start, end};
    return {std::max(start, piece), std::min(end, piece + kBoundaryReach)};
  }
};

void Forward(QAccessibleEvent* event);
void TellChange(TMemo* memo, QAccessibleEvent* event);

// The exact text's length when screen readers were last told of a change, kept with the memo:
// Qt tells of a change once it is made, counting removed characters in the document, where a
// soft break is one and a CR LF one too; what was removed of the exact text is what the length
// lost beyond what came in.
constexpr char kToldLength[] = "quorvane_told_exact_length";

void RememberLength(TMemo* memo) {
  memo->setProperty(kToldLength, memo->ExactLength());
}

// How many characters of the exact text a change removed, given those it inserted; `shown`, the
// document's count, when the length before is not known.
int ExactRemoved(TMemo* memo, qsizetype inserted, int shown) {
  const QVariant told = memo->property(kToldLength);
  RememberLength(memo);
  if (!told.isValid()) return shown;
  return static_cast<int>(
      std::max<qsizetype>(0, told.toLongLong() - memo->ExactLength() + inserted));
}

// The caret's exact offset when screen readers were last told of it, kept with the memo: a key
// that passes a soft break moves Qt's cursor twice, to the end of one block and to the start of
// the next, both one offset of the exact text, which a screen reader would read out twice.
constexpr char kToldCaret[] = "quorvane_told_caret";

// Whether the caret stands elsewhere than where screen readers were last told; remembers `at`.
bool CaretMovedSinceTold(TMemo* memo, qsizetype at) {
  const QVariant told = memo->property(kToldCaret);
  if (told.isValid() && told.toLongLong() == at) return false;
  memo->setProperty(kToldCaret, at);
  return true;
}

// The exact text of what Qt says was inserted at document position `from`.
QString InsertedExactText(const TMemo* memo, int from, const QString& inserted) {
  const int to =
      std::min(from + static_cast<int>(inserted.size()), memo->document()->characterCount() - 1);
  return memo->ExactText(from, to);
}

// Qt's text control tells of changes and caret moves in document positions, with soft breaks as
// characters: they are told again in offsets of the exact text.
void TellInExactOffsets(QAccessibleEvent* event) {
  auto* memo = qobject_cast<TMemo*>(event->object());
  if (memo != nullptr) {
    switch (event->type()) {
      case QAccessible::TextCaretMoved: {
        auto* moved = static_cast<QAccessibleTextCursorEvent*>(event);
        const qsizetype at = memo->ExactOffsetOf(moved->cursorPosition());
        if (!CaretMovedSinceTold(memo, at)) return;
        moved->setCursorPosition(static_cast<int>(at));
        break;
      }
      case QAccessible::TextSelectionChanged: {
        auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
        selected->setSelection(static_cast<int>(memo->ExactOffsetOf(selected->selectionStart())),
                               static_cast<int>(memo->ExactOffsetOf(selected->selectionEnd())));
        selected->setCursorPosition(
            static_cast<int>(memo->ExactOffsetOf(selected->cursorPosition())));
        break;
      }
      case QAccessible::TextInserted:
      case QAccessible::TextRemoved:
      case QAccessible::TextUpdated:
        TellChange(memo, event);
        return;
      default:
        break;
    }
  }
  Forward(event);
}

// Tells of a change to the text in the exact text's offsets and characters: a soft break that
// came or went is no change at all.
void TellChange(TMemo* memo, QAccessibleEvent* event) {
  if (memo->MovingSoftBreaks()) {
    RememberLength(memo);
    return;
  }
  int from = 0;
  QString inserted;
  int shown_removed = 0;
  if (event->type() == QAccessible::TextInserted) {
    auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
    from = insert->changePosition();
    inserted = insert->textInserted();
  } else if (event->type() == QAccessible::TextRemoved) {
    auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
    from = remove->changePosition();
    shown_removed = static_cast<int>(remove->textRemoved().size());
  } else {
    auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
    from = update->changePosition();
    inserted = update->textInserted();
    shown_removed = static_cast<int>(update->textRemoved().size());
  }
  // The text around the caret is new: its next move is told wherever it goes.
  memo->setProperty(kToldCaret, QVariant());
  const QString exact_inserted = InsertedExactText(memo, from, inserted);
  const int removed = ExactRemoved(memo, exact_inserted.size(), shown_removed);
  const int at = static_cast<int>(memo->ExactOffsetOf(from));
  // As Qt tells of a change: the removed characters as spaces.
  if (removed == 0 && exact_inserted.isEmpty()) return;
  if (removed == 0) {
    QAccessibleTextInsertEvent exact(memo, at, exact_inserted);
    Forward(&exact);
  } else if (exact_inserted.isEmpty()) {
    QAccessibleTextRemoveEvent exact(memo, at, QString(removed, u' '));
    Forward(&exact);
  } else {
    QAccessibleTextUpdateEvent exact(memo, at, QString(removed, u' '), exact_inserted);
    Forward(&exact);
  }
}

QAccessible::UpdateHandler previous_handler = nullptr;

// Passes the event on: to the handler installed before, or else to the platform's bridge, which
// takes it when no handler is installed.
void Forward(QAccessibleEvent* event) {
  if (previous_handler != nullptr) {
    previous_handler(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(TellInExactOffsets);
}

QAccessibleInterface* MemoFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("TMemo") && object != nullptr && object->isWidgetType()) {
    return new MemoAccessible(static_cast<TMemo*>(object));
  }
  return nullptr;
}

}  // namespace

void TellTextSwapped(TMemo* memo, qsizetype removed) {
  if (!QAccessible::isActive()) return;
  // The length before is that of the document swapped out.
  memo->setProperty(kToldLength, removed);
  // As Qt tells of an edit: the removed characters as spaces, the inserted ones as the document
  // holds them, which the handler above tells again in the exact text.
  QAccessibleTextUpdateEvent event(memo, 0, QString(static_cast<int>(removed), u' '),
                                   memo->document()->toRawText());
  QAccessible::updateAccessibility(&event);
}

void InstallMemoAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MemoFactory);
    previous_handler = QAccessible::installUpdateHandler(TellInExactOffsets);
    return true;
  }();
  (void)installed;
}
