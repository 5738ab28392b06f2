#include "MemoBreaks.h"

namespace {

constexpr int kBreakKindProperty = QTextFormat::UserProperty + 1;

}  // namespace

QTextCharFormat FormatFor(BreakKind kind) {
  QTextCharFormat format;
  // CR LF is a format without the property, so that typed and command-made breaks share one.
  if (kind != BreakKind::CrLf) format.setProperty(kBreakKindProperty, static_cast<int>(kind));
  return format;
}

BreakKind BreakBefore(const QTextBlock& block) {
  return static_cast<BreakKind>(block.charFormat().intProperty(kBreakKindProperty));
}

std::vector<BreakKind> BreaksBetween(const QTextDocument& document, int from, int to) {
  std::vector<BreakKind> breaks;
  // Blocks share a handful of formats; looking each up once keeps a 100 000-line text quick.
  int last_index = -1;
  BreakKind last_kind = BreakKind::CrLf;
  for (QTextBlock block = document.findBlock(from).next();
       block.isValid() && block.position() <= to; block = block.next()) {
    if (block.charFormatIndex() != last_index) {
      last_index = block.charFormatIndex();
      last_kind = BreakBefore(block);
    }
    breaks.push_back(last_kind);
  }
  return breaks;
}
