// TMemo, the window's multi-line edit: Qt's own plain-text editor (input methods, accessibility,
// the standard context menu and undo stay Qt's), made exact and fast on any size of text.
//
// - Exact: ExactText() gives back every character that SetExactText() put in, line breaks of
//   every kind included, as long as the user has not edited them. QPlainTextEdit::toPlainText()
//   can't: it turns U+00A0 into a space and forgets which break each line had. The kind of each
//   block separator (see MemoText.h) is kept in the separator's own character format, which
//   goes and comes back with the separator through every edit and undo.
// - Edited as a memo: Enter types CR LF; a break the user did not touch keeps its kind; copy
//   puts the exact characters on the clipboard; paste takes the clipboard's characters as they
//   are, with its line breaks as typed ones.
// - Fast: a paragraph longer than a display block is shown as several blocks joined by soft
//   breaks, so no edit, paste or command lays out more than a block or a screen at a time.
//   Each soft break stands where the paragraph wraps anyway (MemoWrap.h), so the memo shows what
//   a stock editor shows; an edit moves the breaks after it to where its lines wrap now.
// - The context menu is Qt's own, with the actions added to the memo (QWidget::addAction) below.
// - A drop of local files is not text to insert: the memo hands the files on (FilesDropped). Any
//   other drop is Qt's own text drop.
// - Bounded undo: a command or a paste that replaces the whole text, when the old and new texts
//   hold kLargeText characters or more between them, writes the new text into a document of its
//   own, with Qt's undo off, as setPlainText() does, while the memo goes on showing the old one.
//   Once the new text is whole the memo shows its document and keeps the old document as one level
//   of undo of its own, as a Windows edit control keeps one; a command that stops half-way drops
//   the new document and leaves the memo untouched. Ctrl+Z (or "撤消") right after it shows the old
//   document again, with its own history of edits, and Ctrl+Z again undoes those; Ctrl+Y (or
//   "恢复") shows the new one again. Edits made since are undone first. Qt's history would keep
//   every text the memo ever held, so memory grew with every command, and a document refilled
//   takes seconds where one swapped in takes no time.
// - Limited: no command, paste or file fills a memo past CharacterLimit() characters or past the
//   memory the system has (MemoLimits.h); they throw TextTooLarge first, the text left whole.
// - Safe when memory runs out: before a command or a paste touches the document, the memory the
//   new text will need is asked for first, so a shortage throws std::bad_alloc while the text is
//   still whole. Qt's text document itself does not survive a failed allocation half-way.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MemoLimits.h"
#include "MemoText.h"

class QDeadlineTimer;
class QMenu;
class PiecePipe;
class TCommandRunner;

// Old and new texts of a whole replacement that hold this many characters between them take the
// bounded undo road.
inline constexpr qsizetype kLargeText = qsizetype{1} << 20;

// A paint puts the soft breaks above the screen in place first when the first of them that may be
// out of place is at most this many characters above it: laid out in a few tens of milliseconds.
inline constexpr int kPaintReflowCharacters = 128 * 1024;
// How long one slice of idle time moves soft breaks for (FixSoftBreaksInSlice).
inline constexpr int kReflowSliceMilliseconds = 8;

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The whole text, exactly as given and edited.
  QString ExactText() const;
  // Replaces the whole text in one undoable step; a memo that holds exactly `text` already is
  // not touched (cursor, undo history and all).
  void SetExactText(QStringView text);
  // The same for a text that is no longer needed as it is (a command's result): it is made into
  // the document's form where it stands, without a copy.
  void AdoptExactText(std::u16string&& text);

  // The exact characters between two document positions, with breaks as `outgoing` says.
  QString ExactText(int from, int to, OutgoingBreaks outgoing = OutgoingBreaks::Exact) const;

  // Hands the exact text to `read` a piece at a time, cut anywhere, so that no copy of the whole
  // text is made. Stops when `read` returns false, and then returns false itself.
  bool ReadExactText(const std::function<bool(QStringView)>& read) const;

  // Takes the pieces of a text written a piece at a time.
  using PieceWriter = std::function<void(QStringView)>;
  // Replaces the whole text, as SetExactText() does, with the text that `write` hands to the
  // PieceWriter it is given, so that no copy of the whole text is made. When `write` returns false
  // or throws, the memo is left as it was; returns what `write` returned.
  bool WriteExactText(const std::function<bool(const PieceWriter&)>& write);
  // The same with the pieces that `pipe` makes on a thread of its own, while the runner (when the
  // memo has one) keeps the window answering; false, with the memo as it was, when it stops.
  bool WriteExactText(PiecePipe& pipe);

  // The most characters the memo holds (kMemoCharacterLimit, unless a test sets less).
  qsizetype CharacterLimit() const { return character_limit_; }
  void SetCharacterLimit(qsizetype limit) { character_limit_ = limit; }
  // Throws TextTooLarge when the memo can't hold a text of `characters` characters, `more` of them
  // new to it.
  void CheckRoomFor(qsizetype characters, qsizetype more) const {
    CheckRoomForText(characters, more, character_limit_);
  }

  // Large pastes run through `runner`, with its progress and cancel.
  void SetRunner(TCommandRunner* runner) { runner_ = runner; }

  // Replaces the selection with `text` as a paste of it would, as one undoable step.
  void ReplaceSelection(const QString& text);

  // Offsets in the exact text and document positions, each way. A position at a soft break is
  // the offset of the character after it; an offset inside a CR LF is the position of the break.
  qsizetype ExactOffsetOf(int position) const;
  int PositionOfExact(qsizetype offset) const;
  qsizetype ExactLength() const;

  // Whether the memo is moving soft breaks to where lines wrap: the text is not changing.
  bool MovingSoftBreaks() const { return moving_breaks_; }
  // Whether every soft break stands where its line wraps; after a large replacement they are put
  // in place in idle time.
  bool SoftBreaksInPlace() const { return stale_from_ < 0; }

  // Where `block` is drawn in the viewport, for screen readers' character boxes.
  QRectF BlockBox(const QTextBlock& block) const {
    return blockBoundingGeometry(block).translated(contentOffset());
  }

  // Hands the text to `read` a piece at a time, without its line breaks, for a reader to whom
  // they mean nothing (the Base64 decoder), so that no copy of the whole text is made. Stops when
  // `read` returns false, and then returns false itself.
  bool ReadWithoutBreaks(const std::function<bool(QStringView)>& read) const;

 signals:
  // Local files were dropped on the memo.
  void FilesDropped(const QStringList& paths);
  // The context menu is about to open, so that its actions can be brought up to date.
  void ContextMenuOpening();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  // Qt's own entries, then, under a separator, the actions added to the memo (the window's
  // choices).
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Before the viewport paints, the soft breaks it is about to show are put where their lines wrap.
  bool viewportEvent(QEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Where each block starts, in the document and in the exact text, for the offsets above: built
  // when first asked for after a change.
  struct BlockStart {
    int position;
    qsizetype offset;
  };
  const std::vector<BlockStart>& BlockStarts() const;
  // Hands the document's characters to `read` a piece at a time, with U+2029 at every separator;
  // stops, and returns false, when `read` does.
  bool ReadDisplayText(const std::function<bool(QString&&)>& read) const;
  // The kinds of the separators that the last large write put in, while the text is as it left
  // it: reading them off the document takes a lookup per block, several times the cost of
  // copying the text.
  const std::vector<BreakKind>* KnownBreaks() const;
  // The kinds of all separators, known or read off the document.
  std::vector<BreakKind> AllBreaks() const;
  // Whether the memo holds exactly `text`.
  bool Holds(QStringView text) const;
  // Replaces the whole text with display text, as one undoable step.
  void Replace(QStringView display, const std::vector<BreakKind>& breaks);
  // The large replacement: a document filled with display text takes the text's place.
  void ReplaceBounded(QStringView display, const std::vector<BreakKind>& breaks);
  // An empty document of the memo's own kind (layout, font, text options), not shown, for a large
  // replacement to be written into.
  std::unique_ptr<QTextDocument> NewDocument();
  // Fills an empty document with display text, with no undo of Qt's; `stored` counts the
  // characters it holds.
  void Fill(QTextDocument& document, qsizetype& stored, QStringView display,
            const std::vector<BreakKind>& breaks);
  // Shows `document`, whole, with the kinds of its separators and the characters it holds; the
  // document shown until now is kept as one level of undo, with its history of edits.
  void TakeDocument(std::unique_ptr<QTextDocument> document, std::vector<BreakKind> breaks,
                    qsizetype stored);
  struct Replaced;
  // Shows the document that `other` holds, with what the memo knows of it, and puts the one shown
  // until now, with what the memo knew of it, in its place.
  void Exchange(Replaced& other);
  // Lays `document` out anew at the memo's width, through layout_view_, unless it is laid out so.
  void LayOutAtMemoWidth(QTextDocument& document);
  // Follows the changes of the document shown.
  void Watch(QTextDocument& document);
  // Frees the document the last large replacement kept.
  void DropReplaced();
  // Whether Undo (`redo` false) or Redo would bring back the document the last large replacement
  // kept or replaced, rather than undo or redo an edit of Qt's.
  bool CanSwap(bool redo) const;
  class Writer;
  // Swaps the text with the one the last large replacement kept, when CanSwap(); returns whether
  // it did.
  bool SwapReplaced(bool redo);
  // Qt's Undo and Redo entries of a context menu, made to reach the kept text too.
  void ReachReplacedFrom(QMenu& menu);
  // Inserts display text at the cursor, a run of separators of one kind at a time.
  static void InsertRuns(QTextCursor& cursor, QStringView display,
                         std::span<const BreakKind> breaks);
  // A large paste: the whole text written anew, with the pasted text in place of the selection, a
  // slice at a time while `tick` says to go on; false, with the memo as it was, when it stops.
  bool PasteBounded(const QTextCursor& cursor, QStringView pasted,
                    const std::function<bool(qsizetype)>& tick);
  // Replaces the cursor's selection with display text, as one undoable step.
  void Insert(QTextCursor& cursor, QStringView display, const std::vector<BreakKind>& breaks);
  void InsertTypedBreak();
  // Moves the cursor over soft breaks, so that Backspace and Delete remove a character rather
  // than a break that isn't there, and the arrow keys pass one; `selecting` keeps the anchor.
  void SkipSoftBreaks(bool backward, bool selecting = false);
  // Left and Right, alone or with Shift or Ctrl, as if soft breaks were not there; returns whether
  // the key was one of them.
  bool MoveOverSoftBreaks(QKeyEvent* event);
  // Whether the cursor stands at a soft break with a word's characters on both sides.
  bool SplitsWordAtCursor() const;
  // Before `display` goes into a document that holds `stored` characters, which then counts them.
  static void EnsureMemoryFor(qsizetype& stored, QStringView display,
                              const std::vector<BreakKind>& breaks);
  // Typing grows a block a character at a time, and deleting across a soft break joins two; a
  // block at the cursor that has grown to twice a display block is cut again by soft breaks.
  void KeepBlockBounded();
  // Finds where soft breaks go for a text that comes into the memo at its present width.
  CutFinder WrapCuts() const;
  // After an edit: moves each soft break from the edit on to where the line it ends wraps now
  // (MemoReflow.cpp), as part of the edit.
  void KeepSoftBreaksWrapped();
  // Before an edit that KeepSoftBreaksWrapped() follows.
  void StartEdit() {
    changed_from_ = changed_to_ = -1;
    stale_before_edit_ = stale_from_;
    shift_since_edit_ = 0;
  }
  // Moves each soft break from stale_from_ to the end of the screen to where its line wraps, so
  // that what is painted is what a stock editor paints; breaks further down wait until they are
  // shown.
  void FixSoftBreaksInView();
  // The same for the breaks from stale_from_ to the end, for a few milliseconds of idle time at a
  // time, in a document with no history (a large replacement's), so that a jump far down finds
  // them in place.
  void FixSoftBreaksInSlice();
  // Starts the slices above, unless they run already or every break is in place.
  void ScheduleSoftBreakFixes();
  // Moves each soft break from stale_from_ on to where its line wraps, down to the end of the
  // screen or, `to_screen_end` false, of the document, until `deadline`; stale_from_ then says
  // where the moves stopped.
  void MoveStaleSoftBreaks(bool to_screen_end, const QDeadlineTimer& deadline);
  // The document position at the end of the screen.
  int ScreenEnd() const;
  // Whether the memo may move soft breaks now: the moves go into the last undo step (or into none,
  // in a document with no history yet), and would drop whatever is left to redo.
  bool MayMoveSoftBreaks() const;
  // Moves the soft break after `block` to `to`, a document position with that break taken out, or
  // removes it when `to` is the end of the block after it; returns the block that now ends at the
  // break to look at next.
  QTextBlock MoveSoftBreak(const QTextBlock& block, int to);

  qsizetype character_limit_ = kMemoCharacterLimit;
  TCommandRunner* runner_ = nullptr;
  std::vector<BreakKind> known_breaks_;
  bool known_breaks_valid_ = false;
  mutable std::vector<BlockStart> block_starts_;
  mutable bool block_starts_stale_ = true;
  mutable std::pair<int, int> block_starts_counts_;
  // The document positions an edit changed, which KeepSoftBreaksWrapped() looks at; -1 when none.
  int changed_from_ = -1;
  int changed_to_ = -1;
  bool moving_breaks_ = false;
  // The start of the first block whose soft break, and every one after it, may not stand where its
  // line wraps: the text changed there since, or a replacement cut it without laying it out (past
  // its budget, MemoWrap.h). -1 when every break is in place. A keystroke looks at the screen
  // (KeepSoftBreaksWrapped), a paint at what it shows (FixSoftBreaksInView).
  int stale_from_ = 0;
  // stale_from_ before the edit that KeepSoftBreaksWrapped() follows, and how many characters the
  // edit added before it since.
  int stale_before_edit_ = -1;
  int shift_since_edit_ = 0;
  // Runs FixSoftBreaksInSlice() once the events waiting are handled.
  QTimer reflow_slices_;
  // Characters the memo has put into the document shown, which keeps every one of them for undo.
  qsizetype stored_characters_ = 0;
  // Qt's undo steps the document shown had when a swap showed it: a Redo that swaps finds it so.
  int swapped_in_undo_steps_ = 0;
  // Qt lays a document out at the width of the first view that shows it, and whenever that view
  // shows it again lays every block of it out anew, giving each a layout object of its own:
  // for a large text, most of a second and hundreds of megabytes. This view, never shown and as
  // wide as the memo, is that first view of every document the memo shows, so that the memo
  // itself shows one without laying it out; only a change of the memo's width lays it out again.
  std::unique_ptr<QPlainTextEdit> layout_view_;
  QMetaObject::Connection watched_changes_;
  QMetaObject::Connection watched_edits_;
  // The document the last large replacement replaced (or, once undone, the one it put in), with
  // the memo's cursor in it and what the memo knew of it. The memo is its parent, so that the
  // document is freed here and not by the memo's Qt editor when it is shown again.
  struct Replaced {
    std::unique_ptr<QTextDocument> document;
    QTextCursor cursor;
    std::vector<BreakKind> known_breaks;
    bool known_breaks_valid = false;
    qsizetype stored_characters = 0;
    int stale_from = 0;
    bool undone = false;
    // An edit made since Undo brought the old document back leaves nothing to redo.
    bool redo_dropped = false;
  };
  std::optional<Replaced> replaced_;
};
