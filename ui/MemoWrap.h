// Where a memo's soft breaks go so that nobody sees them. A display block always starts a new
// line on screen, so a soft break placed anywhere would show: a short line before it, and every
// line after it wrapped differently from the paragraph it belongs to. Placed where the paragraph
// wraps anyway, at the start of a visual line, the block after it starts exactly where that line
// would have started, and the memo shows what a stock editor of its width and font shows.
//
// Finding that place means laying the block out as Qt's plain-text layout does, which costs about
// a millisecond for each display block. So the cuts of a replacement are placed this way for its
// first kExactCutCharacters characters, what a user scrolls through first, and beyond that by
// SoftCut(), which costs nothing: a 10 MB paragraph is taken as fast as before. The memo moves
// those further breaks where their lines wrap in idle time and as they come into view
// (MemoReflow.cpp).
//
// The places depend on the memo's width. The window never changes it (FormSize.h keeps the form's
// controls where they are even when maximised); a memo resized anyway puts its breaks in place
// again at its new width as it shows them.
#pragma once

#include <QFont>
#include <QStringView>
#include <QTextOption>
#include <utility>
#include <vector>

class QPaintDevice;
class QPlainTextEdit;

// Runs of this many characters in one replacement are cut at wrap points; further cuts go where
// SoftCut() puts them.
inline constexpr qsizetype kExactCutCharacters = qsizetype{64} * 1024;

// What Qt's plain-text layout lays each block out with.
struct WrapSettings {
  QFont font;
  QTextOption option;
  QPaintDevice* device = nullptr;
  // The width of a line; 0 when lines don't wrap.
  qreal width = 0;
};

WrapSettings WrapSettingsOf(const QPlainTextEdit& edit);

// The starts of the visual lines of `text` after the first, as a block holding it is laid out.
std::vector<qsizetype> LineStarts(QStringView text, const WrapSettings& settings);

// Places the soft breaks of one replacement (see MemoText.h's CutFinder).
class WrapCutter {
 public:
  explicit WrapCutter(WrapSettings settings, qsizetype budget = kExactCutCharacters)
      : settings_(std::move(settings)), budget_(budget) {}

  // Where to cut `run`, which is longer than `block_length`: the start of the last visual line
  // that starts at or before `block_length` and whose line is known in full from the characters
  // given. SoftCut() when lines don't wrap, none starts there or the budget is spent.
  qsizetype operator()(QStringView run, qsizetype block_length);

 private:
  WrapSettings settings_;
  qsizetype budget_;
};
