// How a memo's exact text is held in its text document, and how it comes back out.
//
// A QTextDocument keeps its text as blocks. Every CR, LF, CR LF, U+2029, U+FDD0 and U+FDD1 that
// is inserted becomes a block separator, and nothing in the document says which of them it was.
// Laying out a block costs time that grows with its length, faster than linearly when it has no
// break opportunity, so one long paragraph would freeze the editor at every keystroke.
//
// So the exact text is translated into display text: blocks joined by U+2029, each separator
// standing for one `BreakKind`, with runs longer than a display block cut by soft breaks that
// are not part of the text at all. The memo keeps each separator's kind in the separator's
// character format (see Memo.h); these functions translate in both directions.
#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a block separator in the document stands for. The values are stored in character formats;
// CR LF, the break that typing gives, is 0, the value of a format that carries none.
enum class BreakKind : int {
  CrLf = 0,
  Lf,
  Cr,
  ParagraphSeparator,  // U+2029 in the text
  FrameStart,          // U+FDD0
  FrameEnd,            // U+FDD1
  Soft,                // no character: a long run cut for display
};

// What the document holds at each block separator, soft breaks included.
inline constexpr char16_t kBlockSeparator = u'\u2029';

// The longest run of characters held in one display block.
inline constexpr qsizetype kDisplayBlockLength = 2048;

struct DisplayText {
  QString text;                   // display blocks joined by U+2029
  std::vector<BreakKind> breaks;  // what each U+2029 of `text` stands for, in order
};

// How the line breaks of a text are taken in: kept as they are (a command's result), or each CR,
// LF or CR LF made the memo's own typed break (a paste).
enum class IncomingBreaks { Keep, AsTyped };

// Where a soft break cuts `run`, which is longer than `block_length`, given at least its first
// block_length + kCutLookahead characters: a place in (0, block_length]. The memo's own
// (MemoWrap.h) places breaks where the text wraps on screen; none given means SoftCut().
using CutFinder = std::function<qsizetype(QStringView run, qsizetype block_length)>;

// What a CutFinder may look at past the block it cuts, to know how the line it ends wraps.
inline constexpr qsizetype kCutLookahead = 512;

DisplayText ToDisplayText(QStringView text, IncomingBreaks incoming = IncomingBreaks::Keep,
                          qsizetype block_length = kDisplayBlockLength, const CutFinder& cut = {});

// Hands `text` to `write` a piece at a time with each CR, LF and CR LF made CR LF, the break that
// typing gives, as a paste takes them; returns how many characters it wrote.
qsizetype WriteTypedBreaks(QStringView text, const std::function<void(QStringView)>& write);

// ToDisplayText() of a text handed over a piece at a time, cut anywhere: the display text of each
// piece, joined, is that of the whole.
class DisplayPieces {
 public:
  explicit DisplayPieces(IncomingBreaks incoming = IncomingBreaks::Keep,
                         qsizetype block_length = kDisplayBlockLength, CutFinder cut = {});
  // The display text that `piece` settles, valid until the next call. What the characters to come
  // may still change (the run after the last break) waits for them, so the last piece must say so.
  const DisplayText& Add(QStringView piece, bool last = false);

 private:
  IncomingBreaks incoming_;
  qsizetype block_length_;
  CutFinder cut_;
  QString tail_;
  QString text_;
  DisplayText piece_;
};

// The same, made where `text` stands, for a result that is no longer needed as it is: the text
// only shrinks (each line break becomes one separator), so no copy of it is made. Only possible
// when no run of characters is longer than `block_length`; otherwise returns nothing and leaves
// `text` as it was, and ToDisplayText() does the work. Breaks are kept as they are.
std::optional<std::vector<BreakKind>> ToDisplayTextInPlace(
    std::u16string& text, qsizetype block_length = kDisplayBlockLength);

// Where a soft break cuts `run`, which is longer than `block_length`: after the last space in the
// block's second half, or else at `block_length`, but never inside a surrogate pair.
qsizetype SoftCut(QStringView run, qsizetype block_length = kDisplayBlockLength);

// How breaks go out: exactly as held, or with CR LF and LF as LF, the clipboard's convention
// here. Soft breaks never go out.
enum class OutgoingBreaks { Exact, Clipboard };

// `display` holds U+2029 at each separator, as QTextDocument::toRawText() gives it; `breaks`
// holds the kind of each, in order.
QString FromDisplayText(QStringView display, const std::vector<BreakKind>& breaks,
                        OutgoingBreaks outgoing = OutgoingBreaks::Exact);

// The characters a break of `kind` stands for.
QStringView BreakCharacters(BreakKind kind, OutgoingBreaks outgoing = OutgoingBreaks::Exact);
