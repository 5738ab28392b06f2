#include "MemoAccessible.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "Memo.h"
#include "MemoBreaks.h"

namespace {

// Words and sentences are looked for this far around an offset, so that a query on a text of
// millions of characters without a break stays quick; a longer one is cut here.
constexpr qsizetype kBoundaryReach = 16 * 1024;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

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

  QRect characterRect(int offset) const override {
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(Memo()->PositionOfExact(offset));
    const QRect rect = Memo()->cursorRect(cursor);
    return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }

  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Memo()->viewport()->mapFromGlobal(point);
    return static_cast<int>(Memo()->ExactOffsetOf(Memo()->cursorForPosition(local).position()));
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

  // The word or sentence around `offset`, as QTextBoundaryFinder finds it in the text nearby.
  std::pair<qsizetype, qsizetype> Found(qsizetype offset,
                                        QTextBoundaryFinder::BoundaryType type) const {
    const qsizetype length = characterCount();
    const qsizetype from = std::max<qsizetype>(0, offset - kBoundaryReach);
    const qsizetype to = std::min(length, offset + kBoundaryReach);
    const QString nearby = text(static_cast<int>(from), static_cast<int>(to));
    QTextBoundaryFinder finder(type, nearby);
    finder.setPosition(offset - from);
    qsizetype start = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
    finder.setPosition(offset - from);
    qsizetype end = finder.toNextBoundary();
    if (start < 0) start = 0;
    if (end < 0) end = nearby.size();
    return {from + start, from + end};
  }
};

void Forward(QAccessibleEvent* event);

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
        moved->setCursorPosition(static_cast<int>(memo->ExactOffsetOf(moved->cursorPosition())));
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
      case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        const int from = inserted->changePosition();
        QAccessibleTextInsertEvent exact(memo, static_cast<int>(memo->ExactOffsetOf(from)),
                                         InsertedExactText(memo, from, inserted->textInserted()));
        Forward(&exact);
        return;
      }
      case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent exact(
            memo, static_cast<int>(memo->ExactOffsetOf(removed->changePosition())),
            removed->textRemoved());
        Forward(&exact);
        return;
      }
      case QAccessible::TextUpdated: {
        auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        const int from = updated->changePosition();
        QAccessibleTextUpdateEvent exact(memo, static_cast<int>(memo->ExactOffsetOf(from)),
                                         updated->textRemoved(),
                                         InsertedExactText(memo, from, updated->textInserted()));
        Forward(&exact);
        return;
      }
      default:
        break;
    }
  }
  Forward(event);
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

void TellTextSwapped(TMemo* memo, int removed) {
  if (!QAccessible::isActive()) return;
  // As Qt tells of an edit: the removed characters as spaces, the inserted ones as the document
  // holds them, which the handler above tells again in the exact text.
  QAccessibleTextUpdateEvent event(memo, 0, QString(removed, u' '), memo->document()->toRawText());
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
