#include "MemoWrap.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <algorithm>

#include "MemoText.h"

WrapSettings WrapSettingsOf(const QPlainTextEdit& edit) {
  const QTextDocument& document = *edit.document();
  WrapSettings settings{document.defaultFont(), document.defaultTextOption(), edit.viewport(), 0};
  if (edit.lineWrapMode() != QPlainTextEdit::WidgetWidth) return settings;
  // As QPlainTextDocumentLayout::layoutBlock() takes the width its editor gives it.
  qreal width = edit.viewport()->width() - 2 * document.documentMargin();
  if (settings.option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) {
    width -= QFontMetrics(settings.font).horizontalAdvance(QChar(0x21B5));
  }
  settings.width = std::max<qreal>(width, 0);
  return settings;
}

std::vector<qsizetype> LineStarts(QStringView text, const WrapSettings& settings) {
  std::vector<qsizetype> starts;
  if (settings.width <= 0) return starts;
  QTextLayout layout(text.toString(), settings.font, settings.device);
  layout.setTextOption(settings.option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(settings.width);
    if (line.textStart() > 0) starts.push_back(line.textStart());
  }
  layout.endLayout();
  return starts;
}

qsizetype WrapCutter::operator()(QStringView run, qsizetype block_length) {
  if (settings_.width <= 0 || budget_ <= 0) return SoftCut(run, block_length);
  const QStringView laid_out = run.first(std::min(run.size(), block_length + kCutLookahead));
  budget_ -= laid_out.size();
  const std::vector<qsizetype> starts = LineStarts(laid_out, settings_);
  // Unless the run ends there, its last line laid out here may be cut short by the end of the
  // characters given: only a line with another after it is surely the paragraph's.
  const bool whole = laid_out.size() == run.size();
  auto after = std::upper_bound(starts.begin(), starts.end(), block_length);
  if (after == starts.end() && !whole && after != starts.begin()) --after;
  if (after == starts.begin()) return SoftCut(run, block_length);
  return *std::prev(after);
}
