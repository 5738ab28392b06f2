#include "MemoText.h"

#include <algorithm>
#include <utility>

namespace {

// The kind of break that the character at `i` starts, and how many characters it takes; a
// character that the document keeps as it is gives length 0.
struct BreakAt {
  BreakKind kind = BreakKind::Soft;
  qsizetype length = 0;
};

BreakAt FindBreakAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  // Nearly every character is none of the few below; one comparison lets most of them by.
  if (c > u'\r' && c < u'\u2029') return {};
  switch (c) {
    case u'\r':
      if (i + 1 < text.size() && text[i + 1] == u'\n') return {BreakKind::CrLf, 2};
      return {BreakKind::Cr, 1};
    case u'\n':
      return {BreakKind::Lf, 1};
    case u'\u2029':
      return {BreakKind::ParagraphSeparator, 1};
    case u'\uFDD0':
      return {BreakKind::FrameStart, 1};
    case u'\uFDD1':
      return {BreakKind::FrameEnd, 1};
    default:
      return {};
  }
}

}  // namespace

qsizetype SoftCut(QStringView run, qsizetype block_length) {
  // After a space, so that ordinary text keeps its lines.
  for (qsizetype cut = block_length; cut > block_length / 2; --cut) {
    if (run[cut - 1] == u' ') return cut;
  }
  qsizetype cut = block_length;
  if (run[cut - 1].isHighSurrogate() && run[cut].isLowSurrogate()) --cut;
  return cut;
}

namespace {

// Appends `run` cut into display blocks. Unless it is `last`, the run may go on in text still to
// come: the part that may yet grow is left out, and its length returned.
qsizetype AppendRun(QStringView run, qsizetype block_length, const CutFinder& find, bool last,
                    DisplayText& display) {
  // Each cut depends only on the characters a finder may look at after the one before, so cuts
  // made while more than that remains are the ones the whole run would get.
  const qsizetype settled = last ? block_length : block_length + kCutLookahead;
  while (run.size() > settled) {
    const qsizetype cut = find ? find(run, block_length) : SoftCut(run, block_length);
    display.text.append(run.first(cut)).append(QChar(kBlockSeparator));
    display.breaks.push_back(BreakKind::Soft);
    run = run.sliced(cut);
  }
  if (!last) return run.size();
  display.text.append(run);
  return 0;
}

bool IsLineBreak(BreakKind kind) {
  return kind == BreakKind::CrLf || kind == BreakKind::Lf || kind == BreakKind::Cr;
}

// Appends the display text of `text` to `display`. Unless `text` is the `last` of a text given in
// pieces, what may still change with the characters to come (the run after the last break, and a
// CR that may start a CR LF) is left out; returns where that tail starts.
qsizetype AppendDisplayText(QStringView text, IncomingBreaks incoming, qsizetype block_length,
                            const CutFinder& find, bool last, DisplayText& display) {
  const qsizetype cr = !last && text.endsWith(u'\r') ? 1 : 0;
  const QStringView settled = text.first(text.size() - cr);
  qsizetype run_start = 0;
  for (qsizetype i = 0; i < settled.size();) {
    const BreakAt at = FindBreakAt(settled, i);
    if (at.length == 0) {
      ++i;
      continue;
    }
    AppendRun(settled.sliced(run_start, i - run_start), block_length, find, true, display);
    display.text.append(QChar(kBlockSeparator));
    const bool typed = incoming == IncomingBreaks::AsTyped && IsLineBreak(at.kind);
    display.breaks.push_back(typed ? BreakKind::CrLf : at.kind);
    i += at.length;
    run_start = i;
  }
  return settled.size() - AppendRun(settled.sliced(run_start), block_length, find, last, display);
}

}  // namespace

DisplayText ToDisplayText(QStringView text, IncomingBreaks incoming, qsizetype block_length,
                          const CutFinder& cut) {
  block_length = std::max<qsizetype>(block_length, 2);
  DisplayText display;
  display.text.reserve(text.size() + text.size() / block_length + 1);
  AppendDisplayText(text, incoming, block_length, cut, true, display);
  return display;
}

qsizetype WriteTypedBreaks(QStringView text, const std::function<void(QStringView)>& write) {
  constexpr qsizetype kPieceLength = 64 * 1024;
  QString piece;
  piece.reserve(2 * kPieceLength);
  qsizetype written = 0;
  for (qsizetype i = 0; i < text.size();) {
    piece.resize(0);
    for (const qsizetype end = std::min(text.size(), i + kPieceLength); i < end; ++i) {
      const QChar c = text[i];
      if (c != u'\r' && c != u'\n') {
        piece.append(c);
        continue;
      }
      piece.append(u"\r\n");
      // The text is whole here, so a CR LF cut by the piece's end is seen whole too.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    written += piece.size();
    write(piece);
  }
  return written;
}

DisplayPieces::DisplayPieces(IncomingBreaks incoming, qsizetype block_length, CutFinder cut)
    : incoming_(incoming),
      block_length_(std::max<qsizetype>(block_length, 2)),
      cut_(std::move(cut)) {}

const DisplayText& DisplayPieces::Add(QStringView piece, bool last) {
  text_.resize(0);
  text_.append(tail_).append(piece);
  piece_.text.resize(0);
  piece_.breaks.clear();
  const qsizetype tail = AppendDisplayText(text_, incoming_, block_length_, cut_, last, piece_);
  tail_ = QStringView(text_).sliced(tail).toString();
  return piece_;
}

std::optional<std::vector<BreakKind>> ToDisplayTextInPlace(std::u16string& text,
                                                           qsizetype block_length) {
  const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
  // First only look, so that the text is untouched when a run is too long.
  std::vector<BreakKind> breaks;
  qsizetype run_start = 0;
  for (qsizetype i = 0; i < view.size();) {
    const BreakAt at = FindBreakAt(view, i);
    if (at.length == 0) {
      ++i;
      continue;
    }
    if (i - run_start > block_length) return std::nullopt;
    breaks.push_back(at.kind);
    i += at.length;
    run_start = i;
  }
  if (view.size() - run_start > block_length) return std::nullopt;
  // Then move each run down over the characters its breaks gave up.
  char16_t* const data = text.data();
  qsizetype out = 0;
  run_start = 0;
  for (qsizetype i = 0; i < view.size();) {
    const BreakAt at = FindBreakAt(view, i);
    if (at.length == 0) {
      ++i;
      continue;
    }
    std::copy(data + run_start, data + i, data + out);
    out += i - run_start;
    data[out++] = kBlockSeparator;
    i += at.length;
    run_start = i;
  }
  std::copy(data + run_start, data + view.size(), data + out);
  text.resize(static_cast<std::size_t>(out + view.size() - run_start));
  return breaks;
}

QStringView BreakCharacters(BreakKind kind, OutgoingBreaks outgoing) {
  switch (kind) {
    case BreakKind::CrLf:
      return outgoing == OutgoingBreaks::Exact ? u"\r\n" : u"\n";
    case BreakKind::Lf:
      return u"\n";
    case BreakKind::Cr:
      return u"\r";
    case BreakKind::ParagraphSeparator:
      return u"\u2029";
    case BreakKind::FrameStart:
      return u"\uFDD0";
    case BreakKind::FrameEnd:
      return u"\uFDD1";
    case BreakKind::Soft:
      break;
  }
  return {};
}

QString FromDisplayText(QStringView display, const std::vector<BreakKind>& breaks,
                        OutgoingBreaks outgoing) {
  // Sized in advance, so that a text of any length is built with one allocation.
  qsizetype length = display.size() - static_cast<qsizetype>(breaks.size());
  for (const BreakKind kind : breaks)
    length += BreakCharacters(kind, outgoing).size();
  QString text;
  text.reserve(std::max<qsizetype>(length, 0));
  std::size_t next_break = 0;
  qsizetype from = 0;
  for (qsizetype at; (at = display.indexOf(QChar(kBlockSeparator), from)) >= 0; from = at + 1) {
    text.append(display.sliced(from, at - from));
    // A separator beyond the kinds given is one the memo did not make: typing makes CR LF.
    const BreakKind kind = next_break < breaks.size() ? breaks[next_break] : BreakKind::CrLf;
    ++next_break;
    text.append(BreakCharacters(kind, outgoing));
  }
  text.append(display.sliced(from));
  return text;
}
