// Soft breaks kept where the text wraps while it is edited. An edit in the block before a soft
// break wraps that block's lines anew, so that the break no longer falls at the start of a visual
// line; an edit at the start of the block after it may let its first word fit on the line before.
// Each soft break from the edit on is moved to where the line it ends wraps now, until one is
// found in place past the edit (prose wraps as before a few lines after an edit), or one past the
// edit ends a block below the screen. The breaks further down, which an edit in a long line of hex
// shifts every one of, are put in place when they are shown: before each paint the memo moves the
// breaks from the first that may be out of place down to the end of the screen, when that first
// one is near enough above it to be laid out in a few tens of milliseconds. Moving all of them at
// once would lay out the rest of the paragraph at every keystroke. A replacement's breaks past its
// budget of laid-out cuts (MemoWrap.h) are also put in place in slices of idle time from its
// start, a few milliseconds at a time, so that a jump to the end finds them in place a second or
// two after a 10 MB line came in; until then the screen shows the lines as they are, and a jump
// right away answers at once. The moves are part of the last edit, so one undo takes both back; a
// document with no history (a large replacement's) records none.
#include <QAbstractTextDocumentLayout>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "Memo.h"
#include "MemoBreaks.h"
#include "MemoWrap.h"

namespace {

bool EndsWithSoftBreak(const QTextBlock& block) {
  return block.next().isValid() && BreakBefore(block.next()) == BreakKind::Soft;
}

// Where the last visual line of `block` starts, in the block. A block a move has just made has no
// layout yet: Qt's own layout lays it out here and keeps it, so that the paint that follows, which
// needs it too, finds it laid out.
int LastLineStart(const QTextBlock& block) {
  block.document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  if (layout == nullptr || layout->lineCount() == 0) return 0;
  return layout->lineAt(layout->lineCount() - 1).textStart();
}

// Where the soft break after `block` belongs, as a position in the document with that break taken
// out: the start of the line after the block's last line, laid out with the characters after the
// break. The block must start where a visual line starts.
int WrapPointAfter(const QTextBlock& block, const WrapSettings& settings) {
  const int last_line = LastLineStart(block);
  const QString after = block.next().text();
  const QString line = block.text().mid(last_line) + after.left(kCutLookahead);
  const std::vector<qsizetype> starts = LineStarts(line, settings);
  const int line_start = block.position() + last_line;
  if (!starts.empty()) return line_start + static_cast<int>(starts.front());
  // The whole of the block after fits on the line: the break goes.
  if (after.size() <= kCutLookahead) return block.next().position() + block.next().length() - 2;
  return block.position() + block.length() - 1;  // a line wider than anything: leave it
}

// Holds back what the document's layout tells the editor while soft breaks move, and tells it once
// at the end: told of each move, Qt's editor would lay out the block at the top of the screen again
// at once, a whole display block for each break moved.
class HeldLayoutSignals {
 public:
  explicit HeldLayoutSignals(QAbstractTextDocumentLayout& layout)
      : layout_(layout), was_blocked_(layout.blockSignals(true)) {}
  ~HeldLayoutSignals() {
    layout_.blockSignals(was_blocked_);
    if (was_blocked_) return;
    emit layout_.documentSizeChanged(layout_.documentSize());
    emit layout_.update();
  }
  HeldLayoutSignals(const HeldLayoutSignals&) = delete;
  HeldLayoutSignals& operator=(const HeldLayoutSignals&) = delete;

 private:
  QAbstractTextDocumentLayout& layout_;
  bool was_blocked_;
};

}  // namespace

bool TMemo::MayMoveSoftBreaks() const {
  // Read-only, the memo is being read by a command on a thread of its own.
  return !isReadOnly() && !document()->isRedoAvailable();
}

void TMemo::KeepSoftBreaksWrapped() {
  const int from = changed_from_;
  const int to = changed_to_;
  changed_from_ = changed_to_ = -1;
  // Undo and redo bring back a text whose breaks were in place, and an edit now would drop
  // what is left to redo.
  if (from < 0 || !MayMoveSoftBreaks()) return;
  const WrapSettings settings = WrapSettingsOf(*this);
  if (settings.width <= 0) return;
  // Where the breaks stopped being in place before the edit, in the text as it is now.
  const int stale_before = stale_before_edit_ < 0      ? INT_MAX
                           : stale_before_edit_ > from ? stale_before_edit_ + shift_since_edit_
                                                       : stale_before_edit_;
  stale_before_edit_ = -1;
  const int screen_end = ScreenEnd();
  QTextBlock block = document()->findBlock(from);
  // The block before may take the first word of the edited one.
  if (block.previous().isValid() && EndsWithSoftBreak(block.previous())) block = block.previous();
  // Breaks from `stale` on may not be in place.
  int stale = INT_MAX;
  moving_breaks_ = true;
  std::optional<HeldLayoutSignals> held;
  while (block.isValid() && EndsWithSoftBreak(block)) {
    const int at = block.position() + block.length() - 1;
    if (block.position() > to && at >= screen_end) {
      stale = block.position();  // past the edit, out of sight: put in place when shown
      break;
    }
    const int wrap = WrapPointAfter(block, settings);
    if (wrap != at) {
      if (!held) held.emplace(*document()->documentLayout());
      block = MoveSoftBreak(block, wrap);
      continue;
    }
    if (at >= to) break;  // in place past the edit: the lines after it wrap as they did
    block = block.next();
  }
  held.reset();
  moving_breaks_ = false;
  // From here on the breaks are as they were before the edit.
  const int resumed = block.isValid() ? block.position() : INT_MAX;
  if (stale == INT_MAX)
    stale = stale_before > from ? std::max(stale_before, resumed) : stale_before;
  stale = std::min(stale, stale_before);
  stale_from_ = stale == INT_MAX ? -1 : stale;
}

int TMemo::ScreenEnd() const {
  return cursorForPosition(viewport()->rect().bottomRight()).position();
}

void TMemo::FixSoftBreaksInView() {
  if (stale_from_ < 0 || !MayMoveSoftBreaks()) return;
  if (stale_from_ > ScreenEnd()) return;
  // Far above the screen (a jump to the end of a long line that has just come in), the breaks are
  // left to the slices of idle time; until they get here, the screen shows its lines as they are.
  if (firstVisibleBlock().position() - stale_from_ > kPaintReflowCharacters) return;
  MoveStaleSoftBreaks(true, QDeadlineTimer(QDeadlineTimer::Forever));
}

void TMemo::FixSoftBreaksInSlice() {
  // Only in a document with no history: in one with edits, the moves would join the last edit and
  // keep Qt from making one undo step of a run of typed characters.
  if (stale_from_ < 0 || !MayMoveSoftBreaks() || document()->isUndoAvailable()) return;
  MoveStaleSoftBreaks(false, QDeadlineTimer(kReflowSliceMilliseconds));
  if (stale_from_ >= 0) reflow_slices_.start();
}

void TMemo::ScheduleSoftBreakFixes() {
  if (stale_from_ >= 0 && !document()->isUndoAvailable() && !reflow_slices_.isActive())
    reflow_slices_.start();
}

void TMemo::MoveStaleSoftBreaks(bool to_screen_end, const QDeadlineTimer& deadline) {
  const WrapSettings settings = WrapSettingsOf(*this);
  if (settings.width <= 0) return;
  // A caret shown at the end (after Ctrl+End) stays at the bottom of the screen, where a stock
  // editor's Ctrl+End puts it, as the lines above it are counted anew.
  const bool follow_caret = textCursor().atEnd() && viewport()->rect().intersects(cursorRect());
  const int moved_from = stale_from_;
  QTextBlock block = document()->findBlock(stale_from_);
  if (block.previous().isValid() && EndsWithSoftBreak(block.previous())) block = block.previous();
  const int first_shown = firstVisibleBlock().position();
  const int screen_end = ScreenEnd();
  // Laid out only to be put in place, a block off the screen does not keep its layout.
  const auto keep_only_shown = [&](QTextBlock& laid_out) {
    if (laid_out.position() < first_shown || laid_out.position() > screen_end)
      laid_out.clearLayout();
  };
  // A document with no history yet (a large replacement's) gets none: the moves are not an edit.
  const bool unrecorded = !document()->isUndoAvailable();
  const bool modified = document()->isModified();
  if (unrecorded) document()->setUndoRedoEnabled(false);
  moving_breaks_ = true;
  std::optional<HeldLayoutSignals> held;
  held.emplace(*document()->documentLayout());
  // Breaks moved above the screen change what it shows, and so where it ends.
  for (int end = to_screen_end ? screen_end : INT_MAX; block.isValid() && block.position() <= end;
       end = to_screen_end ? std::max(end, ScreenEnd()) : end) {
    if (!EndsWithSoftBreak(block)) {
      // The last block of a long paragraph is counted in lines, as a stock editor counts the whole
      // paragraph once any of it is shown, so that both scroll alike.
      if (block.previous().isValid() && EndsWithSoftBreak(block.previous())) {
        document()->documentLayout()->blockBoundingRect(block);
        keep_only_shown(block);
      }
      block = block.next();
    } else {
      const int at = block.position() + block.length() - 1;
      const int wrap = WrapPointAfter(block, settings);
      QTextBlock next = wrap == at ? block.next() : MoveSoftBreak(block, wrap);
      if (next != block && block.isValid()) keep_only_shown(block);
      block = next;
    }
    if (deadline.hasExpired()) break;
  }
  held.reset();
  moving_breaks_ = false;
  if (unrecorded) {
    document()->setUndoRedoEnabled(true);
    document()->setModified(modified);
  }
  stale_from_ = block.isValid() ? block.position() : -1;
  if (follow_caret && stale_from_ != moved_from) {
    verticalScrollBar()->setValue(0);
    ensureCursorVisible();
  }
}

QTextBlock TMemo::MoveSoftBreak(const QTextBlock& block, int to) {
  const int at = block.position() + block.length() - 1;
  // The end of the block after, with the break taken out.
  const int next_end = block.next().position() + block.next().length() - 2;
  QTextCursor cursor(document());
  // Part of the edit that moved the line, so that one undo takes both back. Joined first: outside
  // an edit block, placing a cursor lays its block out, which the move then throws away.
  cursor.joinPreviousEditBlock();
  cursor.setPosition(at);
  cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  if (to != next_end) {
    cursor.setPosition(to);
    cursor.insertBlock(QTextBlockFormat(), FormatFor(BreakKind::Soft));
  }
  cursor.endEditBlock();
  if (to == next_end) return document()->findBlock(at);
  return cursor.block();
}
