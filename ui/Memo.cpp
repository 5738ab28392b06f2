#include "Memo.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "CommandRunner.h"
#include "MemoAccessible.h"
#include "MemoBreaks.h"
#include "MemoWrap.h"
#include "WaitCursor.h"

namespace {

bool IsBackspace(const QKeyEvent* event) {
  // As QPlainTextEdit takes it: Backspace, with Shift or alone.
  return event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
}

// The platform's Redo, and Ctrl+Y everywhere, as Windows has it: Linux desktops bind Redo to
// Ctrl+Shift+Z alone.
bool IsRedo(QKeyEvent* event) {
  return event == QKeySequence::Redo ||
         (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier);
}

// Asks for `bytes` of memory and gives them back at once: if they can be had now, the edit that
// follows will find them. The volatile keeps the compiler from leaving the request out.
void ProbeMemory(double bytes) {
  if (bytes >= static_cast<double>(PTRDIFF_MAX)) throw std::bad_alloc();
  void* volatile probe = std::malloc(static_cast<std::size_t>(bytes));
  if (probe == nullptr) throw std::bad_alloc();
  std::free(probe);
}

// The local files a drag carries; empty unless every item is one.
QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  reflow_slices_.setSingleShot(true);
  reflow_slices_.setInterval(0);
  connect(&reflow_slices_, &QTimer::timeout, this, &TMemo::FixSoftBreaksInSlice);
  InstallMemoAccessibility();
  LayOutAtMemoWidth(*document());
  Watch(*document());
}

TMemo::~TMemo() = default;

void TMemo::Watch(QTextDocument& shown) {
  // A large replacement shows another document: what the memo knows follows the one it shows.
  disconnect(watched_changes_);
  disconnect(watched_edits_);
  watched_changes_ = connect(
      &shown, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        block_starts_stale_ = true;
        known_breaks_valid_ = false;
        if (moving_breaks_) return;
        if (stale_before_edit_ > position) shift_since_edit_ += added - removed;
        stale_from_ = stale_from_ < 0 ? position : std::min(stale_from_, position);
        const int from = changed_from_ < 0 ? position : std::min(changed_from_, position);
        changed_to_ = std::max(changed_to_, position + added);
        changed_from_ = from;
      });
  // Qt's undo and redo add no command; an edit does.
  watched_edits_ = connect(&shown, &QTextDocument::undoCommandAdded, this, [this] {
    if (replaced_ && replaced_->undone) replaced_->redo_dropped = true;
  });
}

QString TMemo::ExactText() const {
  return ExactText(0, document()->characterCount() - 1);
}

QString TMemo::ExactText(int from, int to, OutgoingBreaks outgoing) const {
  if (from >= to) return {};
  if (from == 0 && to == document()->characterCount() - 1) {
    // The whole text: toRawText() copies it in one piece, where a selection grows piece by piece.
    return FromDisplayText(document()->toRawText(), AllBreaks(), outgoing);
  }
  QTextCursor range(document());
  range.setPosition(from);
  range.setPosition(to, QTextCursor::KeepAnchor);
  // selectedText() is the document's own characters, with U+2029 at each separator.
  return FromDisplayText(range.selectedText(), BreaksBetween(*document(), from, to), outgoing);
}

bool TMemo::ReadWithoutBreaks(const std::function<bool(QStringView)>& read) const {
  return ReadDisplayText([&read](QString&& piece) {
    // Every separator is U+2029 here, soft breaks and line breaks of every kind alike.
    piece.remove(QChar(kBlockSeparator));
    return read(piece);
  });
}

bool TMemo::ReadDisplayText(const std::function<bool(QString&&)>& read) const {
  // Pieces this size pass through memory that each reuses and that stays in the cache, where the
  // whole text would be a fresh copy of tens of megabytes, costly to touch for the first time.
  // They are read block by block rather than through a cursor: a cursor registers itself with
  // the document, which a command's reader on a thread of its own must leave alone.
  constexpr qsizetype kPieceLength = 64 * 1024;
  QString piece;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (piece.isEmpty()) piece.reserve(kPieceLength + 2 * kDisplayBlockLength);
    piece += block.text();
    if (block.next().isValid()) piece += kBlockSeparator;
    if (piece.size() >= kPieceLength && !read(std::exchange(piece, QString()))) return false;
  }
  return piece.isEmpty() || read(std::move(piece));
}

qsizetype TMemo::ExactLength() const {
  const std::vector<BlockStart>& starts = BlockStarts();
  return starts.back().offset + document()->lastBlock().length() - 1;
}

const std::vector<TMemo::BlockStart>& TMemo::BlockStarts() const {
  // The document's own signal comes after Qt's text control has told screen readers of a change,
  // and they ask at once: the counts tell of a change before it does.
  const std::pair counts{document()->characterCount(), document()->blockCount()};
  if (!block_starts_stale_ && counts == block_starts_counts_) return block_starts_;
  block_starts_counts_ = counts;
  block_starts_.clear();
  block_starts_.reserve(static_cast<std::size_t>(document()->blockCount()));
  const std::vector<BreakKind>* known = KnownBreaks();
  qsizetype offset = 0;
  int format_index = -1;
  qsizetype break_length = 0;
  std::size_t separator = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) {
      if (known != nullptr) {
        break_length = BreakCharacters((*known)[separator++]).size();
      } else if (block.charFormatIndex() != format_index) {
        // Blocks share a handful of formats: each is looked up once.
        format_index = block.charFormatIndex();
        break_length = BreakCharacters(BreakBefore(block)).size();
      }
      offset += break_length;
    }
    block_starts_.push_back({block.position(), offset});
    offset += block.length() - 1;
  }
  block_starts_stale_ = false;
  return block_starts_;
}

qsizetype TMemo::ExactOffsetOf(int position) const {
  const std::vector<BlockStart>& starts = BlockStarts();
  const auto block = std::prev(
      std::upper_bound(starts.begin(), starts.end(), position,
                       [](int p, const BlockStart& start) { return p < start.position; }));
  return block->offset + (position - block->position);
}

int TMemo::PositionOfExact(qsizetype offset) const {
  const std::vector<BlockStart>& starts = BlockStarts();
  offset = std::clamp<qsizetype>(offset, 0, ExactLength());
  const auto block = std::prev(
      std::upper_bound(starts.begin(), starts.end(), offset,
                       [](qsizetype o, const BlockStart& start) { return o < start.offset; }));
  const auto next = std::next(block);
  // Inside the block's characters, or in the break after them.
  const int end = next == starts.end() ? document()->characterCount() - 1 : next->position - 1;
  return std::min(end, block->position + static_cast<int>(offset - block->offset));
}

bool TMemo::Holds(QStringView text) const {
  return ExactLength() == text.size() && ExactText() == text;
}

void TMemo::SetExactText(QStringView text) {
  if (Holds(text)) return;
  CheckRoomFor(text.size(), text.size());
  const DisplayText display =
      ToDisplayText(text, IncomingBreaks::Keep, kDisplayBlockLength, WrapCuts());
  Replace(display.text, display.breaks);
}

void TMemo::AdoptExactText(std::u16string&& text) {
  if (Holds(QStringView(text.data(), static_cast<qsizetype>(text.size())))) return;
  CheckRoomFor(static_cast<qsizetype>(text.size()), static_cast<qsizetype>(text.size()));
  if (const std::optional<std::vector<BreakKind>> breaks = ToDisplayTextInPlace(text)) {
    Replace(QStringView(text.data(), static_cast<qsizetype>(text.size())), *breaks);
    return;
  }
  SetExactText(QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

void TMemo::Replace(QStringView display, const std::vector<BreakKind>& breaks) {
  if (document()->characterCount() + display.size() >= kLargeText) {
    ReplaceBounded(display, breaks);
    return;
  }
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  Insert(cursor, display, breaks);
  // The view opens at the start of the new text, as after a large replacement. Left where it was,
  // it would also keep the fraction of a pixel that Qt's editor carries from one scroll to the next
  // (its lines are a whole number of pixels apart, their text a fraction less tall), and show the
  // new text a pixel off from an editor that is given it anew.
  verticalScrollBar()->setValue(0);
}

void TMemo::ReplaceBounded(QStringView display, const std::vector<BreakKind>& breaks) {
  // The document kept last time goes first, so that the new one finds the memory it had.
  DropReplaced();
  std::unique_ptr<QTextDocument> filled = NewDocument();
  qsizetype stored = 0;
  Fill(*filled, stored, display, breaks);
  TakeDocument(std::move(filled), breaks, stored);
}

const std::vector<BreakKind>* TMemo::KnownBreaks() const {
  const bool whole = known_breaks_.size() + 1 == static_cast<std::size_t>(document()->blockCount());
  return known_breaks_valid_ && whole ? &known_breaks_ : nullptr;
}

std::vector<BreakKind> TMemo::AllBreaks() const {
  if (const std::vector<BreakKind>* known = KnownBreaks()) return *known;
  return BreaksBetween(*document(), 0, document()->characterCount() - 1);
}

std::unique_ptr<QTextDocument> TMemo::NewDocument() {
  const QTextDocument& shown = *document();
  auto made = std::make_unique<QTextDocument>(this);
  auto* layout = new QPlainTextDocumentLayout(made.get());
  made->setDocumentLayout(layout);
  // As Qt's editor sets up its own document; settings made on an empty document cost nothing,
  // where on a full one each lays out every block anew.
  layout->setPaintDevice(viewport());
  made->setDefaultFont(shown.defaultFont());
  made->setDefaultTextOption(shown.defaultTextOption());
  made->setDocumentMargin(shown.documentMargin());
  made->setUndoRedoEnabled(false);
  LayOutAtMemoWidth(*made);
  return made;
}

void TMemo::LayOutAtMemoWidth(QTextDocument& target) {
  // Kept with the document: one kept for undo may come back to a memo of another width.
  static constexpr char kLaidOutWidth[] = "quorvane_laid_out_width";
  const int width = viewport()->width();
  if (target.property(kLaidOutWidth) == width) return;
  target.setProperty(kLaidOutWidth, width);
  if (!layout_view_) layout_view_ = std::make_unique<QPlainTextEdit>();
  // Its wrap modes go into the document's text options when it shows the document.
  layout_view_->setLineWrapMode(lineWrapMode());
  layout_view_->setWordWrapMode(wordWrapMode());
  // Never shown, the view keeps the size its viewport is given.
  layout_view_->viewport()->resize(viewport()->size());
  layout_view_->setDocument(&target);
  // Let go at once, so that edits of the document do not reach the view; it stays the one whose
  // width the document is laid out at, and a memo as wide lays nothing out when it shows it.
  layout_view_->setDocument(nullptr);
  target.documentLayout()->setPaintDevice(viewport());
  // Qt's layout takes the width it is given for that of the widest line so far, and a first line
  // laid out narrower for the widest one shrinking: it then looks for the widest through every
  // block, laying out each: hundreds of milliseconds and megabytes on a large text. The first
  // block laid out at once makes the widest line so far a real one; a new document is empty, so
  // that costs nothing.
  target.documentLayout()->blockBoundingRect(target.firstBlock());
}

void TMemo::Fill(QTextDocument& target, qsizetype& stored, QStringView display,
                 const std::vector<BreakKind>& breaks) {
  EnsureMemoryFor(stored, display, breaks);
  QTextCursor cursor(&target);
  // A slice at a time, each ending with a separator, so that while a command runs the window
  // goes on answering through a long text.
  constexpr qsizetype kSlice = qsizetype{1} << 20;
  std::size_t next_break = 0;
  for (qsizetype from = 0; from < display.size();) {
    qsizetype to = display.indexOf(kBlockSeparator, std::min(display.size(), from + kSlice));
    to = to < 0 ? display.size() : to + 1;
    const QStringView slice = display.sliced(from, to - from);
    const auto slice_breaks = static_cast<std::size_t>(slice.count(kBlockSeparator));
    cursor.beginEditBlock();
    InsertRuns(cursor, slice, std::span(breaks).subspan(next_break, slice_breaks));
    cursor.endEditBlock();
    next_break += slice_breaks;
    from = to;
    if (runner_ != nullptr) runner_->Tick();
  }
  target.setUndoRedoEnabled(true);
}

void TMemo::TakeDocument(std::unique_ptr<QTextDocument> filled, std::vector<BreakKind> breaks,
                         qsizetype stored) {
  // The replacement is an edit of the text it replaces: what was undone before it is gone.
  document()->clearUndoRedoStacks(QTextDocument::RedoStack);
  // The caret ends after the new text, where Qt's own replacement of the whole text leaves it.
  QTextCursor end(filled.get());
  end.movePosition(QTextCursor::End);
  Replaced next{std::move(filled), end, std::move(breaks), true, stored};
  Exchange(next);
  replaced_ = std::move(next);
  // The view opens at the start of the new text, as it does when a text replaces a small one.
  verticalScrollBar()->setValue(0);
}

namespace {

// Gives `document` the settings of the one shown, where they differ: the memo's font or tab stops
// may have changed while it was kept.
void MatchSettings(QTextDocument& document, const QTextDocument& shown) {
  if (document.defaultFont() != shown.defaultFont()) document.setDefaultFont(shown.defaultFont());
  const QTextOption option = document.defaultTextOption();
  const QTextOption wanted = shown.defaultTextOption();
  if (option.tabStopDistance() != wanted.tabStopDistance() || option.tabs() != wanted.tabs() ||
      option.alignment() != wanted.alignment() || option.flags() != wanted.flags() ||
      option.textDirection() != wanted.textDirection()) {
    document.setDefaultTextOption(wanted);
  }
  if (document.documentMargin() != shown.documentMargin()) {
    document.setDocumentMargin(shown.documentMargin());
  }
}

}  // namespace

void TMemo::Exchange(Replaced& other) {
  QTextDocument* const shown = document();
  QTextDocument& next = *other.document;
  MatchSettings(next, *shown);
  LayOutAtMemoWidth(next);
  next.documentLayout()->setPaintDevice(viewport());
  // Unmodified, a document joins the first edit made in it to none made before it: the edit is
  // seen as one (undoCommandAdded).
  next.setModified(false);
  const QTextCursor cursor = textCursor();
  const bool read_only = isReadOnly();
  const qsizetype removed = ExactLength();
  // Parented to the memo, the document is the memo's to free: Qt's editor frees the one it stops
  // showing when that one is its own.
  shown->setParent(this);
  (void)other.document.release();
  // The caret's width is kept in the document's layout: the one shown next gets the memo's.
  const int caret_width = cursorWidth();
  setDocument(&next);
  setCursorWidth(caret_width);
  other.document.reset(shown);
  Watch(next);
  setReadOnly(read_only);
  setTextCursor(other.cursor);
  other.cursor = cursor;
  std::swap(known_breaks_, other.known_breaks);
  std::swap(known_breaks_valid_, other.known_breaks_valid);
  std::swap(stored_characters_, other.stored_characters);
  std::swap(stale_from_, other.stale_from);
  block_starts_stale_ = true;
  swapped_in_undo_steps_ = next.availableUndoSteps();
  TellTextSwapped(this, removed);
  ScheduleSoftBreakFixes();
}

void TMemo::DropReplaced() {
  replaced_.reset();
}

bool TMemo::CanSwap(bool redo) const {
  if (isReadOnly() || !replaced_ || replaced_->undone != redo) return false;
  // Qt's own history comes first: edits made since the replacement are undone first, and once it
  // is undone, new edits leave nothing to redo.
  const QTextDocument& shown = *document();
  if (!redo) return !shown.isUndoAvailable();
  return !replaced_->redo_dropped && !shown.isRedoAvailable() &&
         shown.availableUndoSteps() == swapped_in_undo_steps_;
}

bool TMemo::SwapReplaced(bool redo) {
  if (!CanSwap(redo)) return false;
  WaitCursor wait;
  Exchange(*replaced_);
  replaced_->undone = !redo;
  replaced_->redo_dropped = false;
  return true;
}

void TMemo::ReachReplacedFrom(QMenu& menu) {
  for (const bool redo : {false, true}) {
    if (!CanSwap(redo)) continue;
    QAction* action =
        menu.findChild<QAction*>(redo ? QStringLiteral("edit-redo") : QStringLiteral("edit-undo"));
    if (action == nullptr || action->isEnabled()) continue;
    action->disconnect();
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [this, redo] { SwapReplaced(redo); });
  }
}

void TMemo::Insert(QTextCursor& cursor, QStringView text, const std::vector<BreakKind>& breaks) {
  EnsureMemoryFor(stored_characters_, text, breaks);
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  InsertRuns(cursor, text, breaks);
  cursor.endEditBlock();
}

void TMemo::InsertRuns(QTextCursor& cursor, QStringView text, std::span<const BreakKind> breaks) {
  // Every character of one insertText call gets the format it is given, so a run of separators of
  // one kind goes in with a single call. The characters between them get the kind's format too,
  // which is harmless: only separators are read for it.
  BreakKind kind = BreakKind::CrLf;
  qsizetype from = 0;
  qsizetype separator = text.indexOf(u'\u2029');
  for (std::size_t next = 0; separator >= 0; ++next) {
    if (breaks[next] != kind) {
      cursor.insertText(RawString(text.sliced(from, separator - from)), FormatFor(kind));
      from = separator;
      kind = breaks[next];
    }
    separator = text.indexOf(u'\u2029', separator + 1);
  }
  cursor.insertText(RawString(text.sliced(from)), FormatFor(kind));
}

void TMemo::EnsureMemoryFor(qsizetype& stored, QStringView display,
                            const std::vector<BreakKind>& breaks) {
  // The document appends every insertion to one buffer that it keeps for undo; growing it takes
  // at most as much again as the buffer and the new text hold together. Each block adds a
  // fragment, a block record and undo records. The figures were checked under address-space
  // limits (tests/ui/memory_limits.sh), where less than this crashed Qt's document.
  constexpr double kBytesPerBlock = 320;
  constexpr double kSlack = 32.0 * 1024 * 1024;
  const qsizetype characters = display.size();
  ProbeMemory(sizeof(QChar) * static_cast<double>(stored + characters) +
              kBytesPerBlock * static_cast<double>(breaks.size() + 1) + kSlack);
  stored += characters;
}

void TMemo::InsertTypedBreak() {
  QTextCursor cursor = textCursor();
  cursor.insertBlock(QTextBlockFormat(), FormatFor(BreakKind::CrLf));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TMemo::SkipSoftBreaks(bool backward, bool selecting) {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection() && !selecting) return;
  int position = cursor.position();
  for (QTextBlock block = cursor.block(); block.isValid();) {
    if (backward && position == block.position() && BreakBefore(block) == BreakKind::Soft &&
        block.previous().isValid()) {
      block = block.previous();
      position = block.position() + block.length() - 1;
    } else if (!backward && position == block.position() + block.length() - 1 &&
               block.next().isValid() && BreakBefore(block.next()) == BreakKind::Soft) {
      block = block.next();
      position = block.position();
    } else {
      break;
    }
  }
  if (position == cursor.position()) return;
  cursor.setPosition(position, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  setTextCursor(cursor);
}

bool TMemo::SplitsWordAtCursor() const {
  const QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  const auto is_word = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
  const QString text = block.text();
  const int offset = cursor.positionInBlock();
  if (offset == 0 && BreakBefore(block) == BreakKind::Soft && block.previous().isValid()) {
    const QString before = block.previous().text();
    return !before.isEmpty() && !text.isEmpty() && is_word(before.back()) && is_word(text.front());
  }
  const QTextBlock next = block.next();
  if (offset == text.size() && next.isValid() && BreakBefore(next) == BreakKind::Soft) {
    const QString after = next.text();
    return !text.isEmpty() && !after.isEmpty() && is_word(text.back()) && is_word(after.front());
  }
  return false;
}

bool TMemo::MoveOverSoftBreaks(QKeyEvent* event) {
  struct Move {
    QKeySequence::StandardKey key;
    bool backward;
    bool by_word;
    bool selecting;
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, false, false, false},
      {QKeySequence::SelectNextChar, false, false, true},
      {QKeySequence::MoveToPreviousChar, true, false, false},
      {QKeySequence::SelectPreviousChar, true, false, true},
      {QKeySequence::MoveToNextWord, false, true, false},
      {QKeySequence::SelectNextWord, false, true, true},
      {QKeySequence::MoveToPreviousWord, true, true, false},
      {QKeySequence::SelectPreviousWord, true, true, true},
  };
  const auto move = std::find_if(std::begin(kMoves), std::end(kMoves),
                                 [event](const Move& m) { return event == m.key; });
  if (move == std::end(kMoves)) return false;
  const bool backward = move->backward;
  const bool by_word = move->by_word;
  const bool selecting = move->selecting;
  // A soft break is no character: the move starts on its far side, so that one press passes one
  // character (or one word), and a word that a soft break cuts is passed as one.
  SkipSoftBreaks(backward, selecting);
  QPlainTextEdit::keyPressEvent(event);
  for (int guard = 0; by_word && guard < 64 && SplitsWordAtCursor(); ++guard) {
    SkipSoftBreaks(backward, selecting);
    QTextCursor cursor = textCursor();
    cursor.movePosition(backward ? QTextCursor::PreviousWord : QTextCursor::NextWord,
                        selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
  }
  return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  StartEdit();
  if (!isReadOnly()) {
    if (event == QKeySequence::InsertParagraphSeparator ||
        event == QKeySequence::InsertLineSeparator) {
      InsertTypedBreak();
      KeepSoftBreaksWrapped();
      event->accept();
      return;
    }
    if (IsBackspace(event)) SkipSoftBreaks(true);
    if (event == QKeySequence::Delete) SkipSoftBreaks(false);
  }
  if (MoveOverSoftBreaks(event)) return;
  if ((event == QKeySequence::Undo && SwapReplaced(false)) ||
      (IsRedo(event) && SwapReplaced(true))) {
    event->accept();
    return;
  }
  if (IsRedo(event) && event != QKeySequence::Redo) {
    if (!isReadOnly()) redo();
    event->accept();
    return;
  }
  // Qt makes one undo step of a run of typed characters, unless each is an edit block of its own;
  // only a keystroke that may make its block too long is one, with the soft break that cuts it.
  const bool may_grow_too_long =
      textCursor().block().length() - 1 + event->text().size() > 2 * kDisplayBlockLength;
  QTextCursor step = textCursor();
  if (may_grow_too_long) step.beginEditBlock();
  QPlainTextEdit::keyPressEvent(event);
  KeepBlockBounded();
  if (may_grow_too_long) step.endEditBlock();
  KeepSoftBreaksWrapped();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  StartEdit();
  QPlainTextEdit::inputMethodEvent(event);
  KeepBlockBounded();
  KeepSoftBreaksWrapped();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  emit ContextMenuOpening();
  const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  ReachReplacedFrom(*menu);
  if (!actions().isEmpty()) {
    menu->addSeparator();
    menu->addActions(actions());
  }
  menu->exec(event->globalPos());
}

CutFinder TMemo::WrapCuts() const {
  return WrapCutter(WrapSettingsOf(*this));
}

void TMemo::KeepBlockBounded() {
  const CutFinder cut = WrapCuts();
  for (QTextBlock block = textCursor().block(); block.length() - 1 > 2 * kDisplayBlockLength;
       block = block.next()) {
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + static_cast<int>(cut(block.text(), kDisplayBlockLength)));
    // Part of the edit that made the block long, so that one undo takes both back.
    cursor.joinPreviousEditBlock();
    cursor.insertBlock(QTextBlockFormat(), FormatFor(BreakKind::Soft));
    cursor.endEditBlock();
  }
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  // A read-only memo takes no files: a command is running on the memos.
  if (LocalFiles(event->mimeData()).isEmpty() || isReadOnly()) {
    QPlainTextEdit::dragEnterEvent(event);
    return;
  }
  event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalFiles(event->mimeData()).isEmpty() || isReadOnly()) {
    QPlainTextEdit::dragMoveEvent(event);
    return;
  }
  event->acceptProposedAction();
}

void TMemo::resizeEvent(QResizeEvent* event) {
  // Every line wraps anew at another width, so every soft break waits to be put in place again.
  if (event->size().width() != event->oldSize().width()) {
    stale_from_ = 0;
    if (replaced_) replaced_->stale_from = 0;
    ScheduleSoftBreakFixes();
  }
  // Laid out first at the new width by layout_view_, so that Qt's editor finds nothing to do.
  LayOutAtMemoWidth(*document());
  QPlainTextEdit::resizeEvent(event);
}

bool TMemo::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    FixSoftBreaksInView();
    // After a command that held the memo read-only, say.
    ScheduleSoftBreakFixes();
  }
  return QPlainTextEdit::viewportEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty() || isReadOnly()) {
    QPlainTextEdit::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* data = new QMimeData;
  data->setText(
      ExactText(selection.selectionStart(), selection.selectionEnd(), OutgoingBreaks::Clipboard));
  return data;
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  WaitCursor wait;
  const QString text = source->text();
  QTextCursor cursor = textCursor();
  CheckRoomFor(ExactLength() - (cursor.selectionEnd() - cursor.selectionStart()) + text.size(),
               text.size());
  if (text.size() >= kLargeText && runner_ != nullptr) {
    runner_->Run(QStringLiteral("正在粘贴…"), [&] {
      runner_->SetTotal(text.size());
      return PasteBounded(cursor, text, [this](qsizetype done) {
        runner_->Advance(done);
        return runner_->Tick();
      });
    });
  } else if (text.size() >= kLargeText) {
    PasteBounded(cursor, text, [](qsizetype) { return true; });
  } else {
    StartEdit();
    const DisplayText display =
        ToDisplayText(text, IncomingBreaks::AsTyped, kDisplayBlockLength, WrapCuts());
    Insert(cursor, display.text, display.breaks);
    setTextCursor(cursor);
    ensureCursorVisible();
    // The pasted text's breaks were placed as if it started a line.
    KeepSoftBreaksWrapped();
  }
  ensureCursorVisible();
}

void TMemo::ReplaceSelection(const QString& text) {
  QMimeData data;
  data.setText(text);
  insertFromMimeData(&data);
}

bool TMemo::PasteBounded(const QTextCursor& cursor, QStringView pasted,
                         const std::function<bool(qsizetype)>& tick) {
  // The held characters around the selection: none, when the paste replaces the whole text.
  const QString before = ExactText(0, cursor.selectionStart());
  const QString after = ExactText(cursor.selectionEnd(), document()->characterCount() - 1);
  qsizetype typed_length = 0;
  const bool pasted_all = WriteExactText([&](const PieceWriter& write) {
    constexpr qsizetype kSlice = qsizetype{1} << 20;
    write(before);
    for (qsizetype at = 0; at < pasted.size();) {
      qsizetype end = std::min(pasted.size(), at + kSlice);
      // A CR LF is one break: the slice never ends between its two characters.
      if (end < pasted.size() && pasted[end - 1] == u'\r' && pasted[end] == u'\n') ++end;
      typed_length += WriteTypedBreaks(pasted.sliced(at, end - at), write);
      if (!tick(end - at)) return false;
      at = end;
    }
    write(after);
    return true;
  });
  if (!pasted_all) return false;
  QTextCursor moved(document());
  moved.setPosition(PositionOfExact(before.size() + typed_length));
  setTextCursor(moved);
  return true;
}
