// A memo's exact text read and written a piece at a time, for commands whose texts are tens of
// megabytes: neither the text read nor the text written is ever held whole outside the document.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "CodecViews.h"
#include "CommandRunner.h"
#include "Memo.h"
#include "MemoBreaks.h"
#include "PiecePipe.h"

namespace {

// About the cache's size: a piece is handed on while it is still there.
constexpr qsizetype kPieceLength = 64 * 1024;

// The exact text of a document, a piece at a time: each block's characters, then what the
// separator after it stands for.
class ExactPieces {
 public:
  // `known`, when given, holds the kinds of the document's separators.
  ExactPieces(const QTextDocument& document, const std::vector<BreakKind>* known)
      : block_(document.begin()), known_(known) {
    piece_.reserve(kPieceLength + 2 * kDisplayBlockLength);
  }
  // The next piece; empty at the end.
  QStringView Next() {
    piece_.resize(0);
    for (; block_.isValid() && piece_.size() < kPieceLength; block_ = block_.next()) {
      piece_ += block_.text();
      const QTextBlock next = block_.next();
      if (!next.isValid()) continue;
      if (known_ != nullptr) {
        kind_ = (*known_)[separator_++];
      } else if (next.charFormatIndex() != format_index_) {
        format_index_ = next.charFormatIndex();
        kind_ = BreakBefore(next);
      }
      piece_ += BreakCharacters(kind_);
    }
    return piece_;
  }

 private:
  QTextBlock block_;
  const std::vector<BreakKind>* known_;
  std::size_t separator_ = 0;
  // Blocks share a handful of formats: each is looked up once.
  int format_index_ = -1;
  BreakKind kind_ = BreakKind::CrLf;
  QString piece_;
};

}  // namespace

bool TMemo::ReadExactText(const std::function<bool(QStringView)>& read) const {
  ExactPieces pieces(*document(), KnownBreaks());
  for (QStringView piece = pieces.Next(); !piece.isEmpty(); piece = pieces.Next()) {
    if (!read(piece)) return false;
  }
  return true;
}

// Writes a text handed over a piece at a time. It first compares the pieces with the memo's text,
// which is left untouched when they are the same. From the first difference it collects them,
// and the memo takes them as SetExactText() takes a text, unless they grow large: then a document
// of their own is filled as the pieces come, and the memo shows it once they are whole, the
// bounded-undo way. Until then the memo is not touched.
class TMemo::Writer {
 public:
  explicit Writer(TMemo& memo)
      : memo_(memo),
        held_(*memo.document(), memo.KnownBreaks()),
        display_(IncomingBreaks::Keep, kDisplayBlockLength, memo.WrapCuts()) {}

  void Add(QStringView piece) {
    if (comparing_) piece = Compare(piece);
    if (comparing_ || piece.isEmpty()) return;
    CheckRoom(piece.size());
    if (!filling_) {
      collected_.append(piece);
      if (collected_.size() + memo_.document()->characterCount() < kLargeText) return;
      StartFilling();
      return;
    }
    FillWith(piece, false);
  }

  void Finish() {
    if (comparing_) {
      if (held_at_ == held_piece_.size() && held_.Next().isEmpty()) return;  // the same text
      StartCollecting(matched_);
    }
    if (!filling_) {
      memo_.SetExactText(collected_);
      return;
    }
    FillWith({}, true);
    cursor_ = QTextCursor();
    document_->setUndoRedoEnabled(true);
    memo_.TakeDocument(std::move(document_), std::move(breaks_), stored_);
  }

  // Leaves the memo as it was: it never saw the document written.
  void Abandon() {
    cursor_ = QTextCursor();
    document_.reset();
  }

 private:
  // Compares `piece` with the held text; returns the part of it from the first difference on.
  QStringView Compare(QStringView piece) {
    while (!piece.isEmpty()) {
      if (held_at_ == held_piece_.size()) {
        held_piece_ = held_.Next();
        held_at_ = 0;
        if (held_piece_.isEmpty()) break;
      }
      const qsizetype length = std::min(piece.size(), held_piece_.size() - held_at_);
      const QStringView held = held_piece_.sliced(held_at_, length);
      const auto [differs, _] = std::mismatch(piece.begin(), piece.begin() + length, held.begin());
      const qsizetype same = differs - piece.begin();
      matched_ += same;
      held_at_ += same;
      piece = piece.sliced(same);
      if (same < length) break;
    }
    if (piece.isEmpty()) return piece;
    StartCollecting(matched_);
    return piece;
  }

  // Before the memo takes more characters: the text so far must stay within its limit, and each
  // step of a few million characters must find the memory it needs.
  void CheckRoom(qsizetype more) {
    constexpr qsizetype kMemoryStep = qsizetype{8} << 20;
    written_ += more;
    const bool memory_step = written_ >= next_memory_check_;
    memo_.CheckRoomFor(matched_ + written_, memory_step ? kMemoryStep : 0);
    if (memory_step) next_memory_check_ = written_ + kMemoryStep;
  }

  // The text goes from here on: the held characters before the first difference come first.
  void StartCollecting(qsizetype same) {
    comparing_ = false;
    if (same == 0) return;
    memo_.ReadExactText([&](QStringView piece) {
      collected_.append(piece.first(std::min(piece.size(), same - collected_.size())));
      return collected_.size() < same;
    });
  }

  void StartFilling() {
    // The document kept last time goes first, so that the new one finds the memory it had.
    memo_.DropReplaced();
    document_ = memo_.NewDocument();
    cursor_ = QTextCursor(document_.get());
    filling_ = true;
    FillWith(collected_, false);
    collected_ = QString();
  }

  void FillWith(QStringView piece, bool last) {
    const DisplayText& display = display_.Add(piece, last);
    EnsureMemoryFor(stored_, display.text, display.breaks);
    // One edit of each piece, so that the layout takes the text as it comes, a piece at a time,
    // and shows it while the rest is still coming, rather than all of it at the end.
    cursor_.beginEditBlock();
    InsertRuns(cursor_, display.text, display.breaks);
    cursor_.endEditBlock();
    breaks_.insert(breaks_.end(), display.breaks.begin(), display.breaks.end());
  }

  TMemo& memo_;
  bool comparing_ = true;
  bool filling_ = false;
  // Comparing: the held text, read alongside.
  ExactPieces held_;
  QStringView held_piece_;
  qsizetype held_at_ = 0;
  qsizetype matched_ = 0;
  // Characters from the first difference on, and when to look at the memory next.
  qsizetype written_ = 0;
  qsizetype next_memory_check_ = 0;
  // Collecting.
  QString collected_;
  // Filling: the document written, not shown, and the characters it holds.
  std::unique_ptr<QTextDocument> document_;
  qsizetype stored_ = 0;
  DisplayPieces display_;
  QTextCursor cursor_;
  // The kinds of the separators written, which the memo then knows.
  std::vector<BreakKind> breaks_;
};

bool TMemo::WriteExactText(const std::function<bool(const PieceWriter&)>& write) {
  Writer writer(*this);
  try {
    if (!write([&writer](QStringView piece) { writer.Add(piece); })) {
      writer.Abandon();
      return false;
    }
    writer.Finish();
  } catch (...) {
    writer.Abandon();
    throw;
  }
  return true;
}

bool TMemo::WriteExactText(PiecePipe& pipe) {
  return WriteExactText([&](const PieceWriter& write) {
    return pipe.Drain([&](std::u16string_view piece) { write(QtView(piece)); },
                      [this] { return runner_ == nullptr || runner_->Tick(); });
  });
}
