/*
 * Draws a byte array as rows of offset, hex and characters, and lets keys and mouse move a cursor
 * and select bytes. Input goes through MoveCursor, which changes cursor_, anchor_ and selected_,
 * then scrolls and repaints; painting builds text only for the rows in the exposed area. top_row_
 * holds the exact scroll position in 64 bits, while the scroll bar may hold only a coarse copy.
 * Painting and mouse hits share the same column arithmetic, so the two must change together.
 */
#include "HexView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "NumberText.h"

namespace {

constexpr char16_t kHexDigits[] = u"0123456789abcdef";
constexpr int kMargin = 4;  // pixels left of the offsets
constexpr int kGap = 2;     // characters between the columns
// The hex column: sixteen "xx " cells and one more space after the eighth.
constexpr int kHexLength = THexView::kBytesPerRow * 3;

// Columns of a row, counted in characters, for offsets of `digits` digits.
int HexColumn(int digits, int index) {
  // With 8 offset digits byte 0 is at column 10, byte 7 at 31 and byte 8 at 35, one further than
  // three per byte because of the wide gap.
  return digits + kGap + 3 * index + (index >= THexView::kBytesPerRow / 2 ? 1 : 0);
}
int CharColumn(int digits, int index) {
  return digits + kGap + kHexLength + kGap + index;
}

// Which byte of a row a character column stands for: the byte whose cell holds it, the nearest
// byte for the margins and gaps between the cells.
int IndexAtColumn(int digits, int column) {
  // With 8 digits the hex cells start at column 10 and the characters at 60. Column 34, the wide
  // gap, gives hex 24 and so byte 8; columns 58 and 59, before the characters, give byte 15.
  const int hex = column - (digits + kGap);
  const int chars = column - CharColumn(digits, 0);
  if (hex < 0) return 0;
  if (chars >= 0) return std::min(chars, THexView::kBytesPerRow - 1);
  if (hex >= kHexLength) return THexView::kBytesPerRow - 1;
  const int half = THexView::kBytesPerRow / 2;
  if (hex < 3 * half) return hex / 3;
  return half + std::max(hex - 3 * half - 1, 0) / 3;  // the wide gap goes to the byte after it
}

QChar Printable(char byte) {
  return byte >= 0x20 && byte < 0x7f ? QChar(QLatin1Char(byte)) : QChar(u'.');
}

enum class Step {
  kPreviousByte,
  kNextByte,
  kPreviousRow,
  kNextRow,
  kPreviousPage,
  kNextPage,
  kRowStart,
  kRowEnd,
  kFirstByte,
  kLastByte,
};

// The platform's bindings for moving a text cursor, each with its Shift form that selects.
struct KeyMotion {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Step step;
};
// MoveByKey and IsOwnKey both read this table, so a binding added here is both answered and kept
// from the window's shortcuts.
constexpr KeyMotion kKeyMotions[] = {
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::kPreviousByte},
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::kNextByte},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::kPreviousRow},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::kNextRow},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::kPreviousPage},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::kNextPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::kRowStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::kRowEnd},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::kFirstByte},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::kLastByte},
};

}  // namespace

// The message is stored as UTF-8, so what() has to be read back as UTF-8 to show the Chinese text.
HexTextTooLarge::HexTextTooLarge(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("HexView"));
  setAccessibleName(QStringLiteral("十六进制"));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  UpdateScrollBars();
}

void THexView::SetBytes(QByteArray bytes) {
  bytes_ = std::move(bytes);
  // Position and selection are reset before the scroll bars are updated, since their range and
  // value are worked out from the new bytes and top_row_.
  cursor_ = anchor_ = 0;
  selected_ = false;
  top_row_ = 0;
  UpdateScrollBars();
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

THexView::Span THexView::Selection() const {
  if (!selected_ || bytes_.isEmpty()) return {};
  // The cursor may be on either side of the anchor, and both of their bytes belong to the
  // selection: anchor 5 and cursor 3 give the range from 3 up to, not including, 6.
  return {std::min(anchor_, cursor_), std::max(anchor_, cursor_) + 1};
}

QByteArray THexView::SelectedBytes() const {
  const Span span = Selection();
  // With everything selected the array itself is returned, which shares its data and copies no
  // bytes.
  if (span.begin == 0 && span.end == bytes_.size()) return bytes_;
  return bytes_.sliced(span.begin, span.end - span.begin);
}

QString THexView::SelectedHex() const {
  const Span span = Selection();
  const qint64 count = span.end - span.begin;
  // Checked before the text is allocated, as it takes three characters for each byte.
  if (count > kHexCopyLimit) {
    throw HexTextTooLarge(
        QStringLiteral("选中的字节过多：最多可将 %1 个字节复制为十六进制文本，现已选中 %2 个字节")
            .arg(GroupedDigits(kHexCopyLimit), GroupedDigits(count)));
  }
  if (count == 0) return {};
  // Two digits for each byte and a space between neighbours: 3 bytes make 8 characters. The string
  // starts as spaces, so the loop writes only the digits.
  QString hex(count * 3 - 1, u' ');
  QChar* out = hex.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes_.constData() + span.begin);
  for (qint64 i = 0; i < count; ++i, out += 3) {
    out[0] = kHexDigits[in[i] >> 4];
    out[1] = kHexDigits[in[i] & 0xf];
  }
  return hex;
}

int THexView::OffsetDigits(qint64 size) {
  const qint64 last = std::max<qint64>(size - 1, 0);
  int digits = 8;
  // Eight digits are enough up to 4 GiB; one byte more makes the last offset 0x100000000 and gives
  // nine. The limit of 16 also keeps the shift below 64 bits.
  while (digits < 16 && (last >> (4 * digits)) != 0)
    ++digits;
  return digits;
}

QString THexView::RowText(const QByteArray& bytes, qint64 row) {
  const int digits = OffsetDigits(bytes.size());
  const qint64 begin = row * kBytesPerRow;
  // Zero for a row past the end, 16 for a full one. Of 20 bytes, row 1 starts at offset 16 and
  // holds 4.
  const int count = int(std::clamp<qint64>(bytes.size() - begin, 0, kBytesPerRow));
  QString text(CharColumn(digits, kBytesPerRow), u' ');
  QChar* out = text.data();
  for (int digit = 0; digit < digits; ++digit)
    out[digit] = kHexDigits[(begin >> (4 * (digits - 1 - digit))) & 0xf];
  const char* in = bytes.constData() + begin;
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    out[HexColumn(digits, i)] = kHexDigits[byte >> 4];
    out[HexColumn(digits, i) + 1] = kHexDigits[byte & 0xf];
    out[CharColumn(digits, i)] = Printable(in[i]);
  }
  // A short last row ends after its characters.
  text.truncate(CharColumn(digits, count));
  return text;
}

// The number of rows one scroll bar unit stands for. It is 1 as long as the row number fits the
// bar's int; beyond that it grows to keep the range near 2^30. A last top row of 2^31 gives 2 + 1
// = 3 rows a unit.
qint64 THexView::ScrollStep(qint64 last_top_row) {
  constexpr qint64 kScaledRange = qint64{1} << 30;
  return last_top_row <= INT_MAX ? 1 : last_top_row / kScaledRange + 1;
}

qint64 THexView::RowCount() const {
  return (bytes_.size() + kBytesPerRow - 1) / kBytesPerRow;
}

// The top row at which the last row is the lowest full one on screen: 100 rows with room for 20
// give 80. It is 0 when everything fits.
qint64 THexView::LastTopRow() const {
  return std::max<qint64>(RowCount() - FullRowsOnScreen(), 0);
}

int THexView::LineHeight() const {
  // At least 1, because other methods divide by it.
  return std::max(fontMetrics().lineSpacing(), 1);
}

qreal THexView::CharWidth() const {
  return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

int THexView::FullRowsOnScreen() const {
  // Rows cut off at the bottom do not count, so the cursor is always scrolled fully into view. The
  // minimum of 1 keeps paging moving in a very low window.
  return std::max(viewport()->height() / LineHeight(), 1);
}

int THexView::RowLength() const {
  return CharColumn(OffsetDigits(bytes_.size()), kBytesPerRow);
}

QSize THexView::viewportSizeHint() const {
  return {int(std::ceil(RowLength() * CharWidth())) + 2 * kMargin, 16 * LineHeight()};
}

void THexView::UpdateScrollBars() {
  const qint64 last = LastTopRow();
  const qint64 step = ScrollStep(last);
  // A taller window or a shorter array lowers the last top row, so the current one is pulled back
  // before the bar's value is derived from it.
  top_row_ = std::min(top_row_, last);
  // Changing the bar calls scrollContentsBy, which would overwrite top_row_ with the rounded
  // position: with 3 rows a unit, row 10 becomes value 3 and would come back as row 9.
  setting_scroll_bar_ = true;
  QScrollBar* rows = verticalScrollBar();
  // The range is rounded up so that the maximum always reaches the last top row; that row is then
  // shown as the maximum and not as its rounded quotient.
  rows->setRange(0, int((last + step - 1) / step));
  rows->setPageStep(int(std::max<qint64>(FullRowsOnScreen() / step, 1)));
  rows->setValue(top_row_ >= last ? rows->maximum() : int(top_row_ / step));
  setting_scroll_bar_ = false;

  const int width = int(std::ceil(RowLength() * CharWidth())) + 2 * kMargin;
  QScrollBar* columns = horizontalScrollBar();
  columns->setRange(0, std::max(width - viewport()->width(), 0));
  columns->setPageStep(viewport()->width());
  columns->setSingleStep(int(std::ceil(CharWidth())));
}

void THexView::SetTopRow(qint64 row) {
  top_row_ = std::clamp<qint64>(row, 0, LastTopRow());
  UpdateScrollBars();
  viewport()->update();
}

void THexView::scrollContentsBy(int /*dx*/, int dy) {
  // The scroll bar moved by itself (a drag, a click on its track): it says where the top row is.
  if (dy != 0 && !setting_scroll_bar_) {
    const QScrollBar* rows = verticalScrollBar();
    const qint64 last = LastTopRow();
    // The maximum stands for the last top row itself, since value times step can overshoot it. The
    // product is computed in 64 bits.
    top_row_ =
        rows->value() >= rows->maximum() ? last : std::min(rows->value() * ScrollStep(last), last);
  }
  viewport()->update();
}

void THexView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // By rows rather than by scroll bar steps, which stand for many rows on the largest arrays;
  // a touchpad's small deltas add up until they are worth a row.
  wheel_remainder_ += delta * QApplication::wheelScrollLines();
  // A notch is 120 units, so at 3 lines a notch 360 / 120 moves 3 rows. Deltas of 15 add 45 each:
  // the third makes 135, moves one row and leaves 15.
  const int rows = wheel_remainder_ / 120;
  wheel_remainder_ -= rows * 120;
  // A positive delta means turning the wheel away from the user, which goes towards the start.
  SetTopRow(top_row_ - rows);
  event->accept();
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Another font changes both how many rows fit and how wide a row is.
  if (event->type() == QEvent::FontChange) {
    UpdateScrollBars();
    viewport()->update();
  }
}

void THexView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().base());
  const int line = LineHeight();
  const qint64 rows = RowCount();
  // Starts at the top of the row that contains the upper edge of the exposed area, so rows are
  // always drawn whole and on the same grid.
  for (int y = event->rect().top() / line * line; y <= event->rect().bottom(); y += line) {
    const qint64 row = top_row_ + y / line;
    if (row >= rows) break;
    PaintRow(painter, row, y);
  }
}

int THexView::RowY(qint64 row) const {
  const qint64 line = LineHeight();
  // A row far from the view would give a pixel position too large for int. It is placed just
  // outside the view, where its cells are not seen.
  return int(std::clamp<qint64>((row - top_row_) * line, -line, viewport()->height() + line));
}

QRect THexView::Cells(int y, int column, int length) const {
  const int x = kMargin - horizontalScrollBar()->value();
  const qreal width = CharWidth();
  // Character widths may be fractional, so positions are computed as reals and the rectangle is
  // then widened to whole pixels.
  return QRectF(x + column * width, y, length * width, LineHeight()).toAlignedRect();
}

QRect THexView::HexCellRect(qint64 offset) const {
  const int index = int(offset % kBytesPerRow);
  return Cells(RowY(offset / kBytesPerRow), HexColumn(OffsetDigits(bytes_.size()), index), 2);
}

QRect THexView::CharCellRect(qint64 offset) const {
  const int index = int(offset % kBytesPerRow);
  return Cells(RowY(offset / kBytesPerRow), CharColumn(OffsetDigits(bytes_.size()), index), 1);
}

void THexView::PaintRow(QPainter& painter, qint64 row, int y) {
  const int digits = OffsetDigits(bytes_.size());
  const QPoint baseline(kMargin - horizontalScrollBar()->value(), y + fontMetrics().ascent());
  const QString text = RowText(bytes_, row);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(baseline, text);

  const qint64 first = row * kBytesPerRow;
  const Span span = Selection();
  const qint64 begin = std::max(span.begin, first);
  const qint64 end = std::min(span.end, first + kBytesPerRow);
  if (begin < end) {
    const int from = int(begin - first);
    const int to = int(end - first);  // past the last selected byte of the row
    const int hex_from = HexColumn(digits, from);
    // The width ends after the last selected byte's second digit, without the space behind it:
    // bytes 0 to 2 cover 8 columns.
    const QRect hex = Cells(y, hex_from, HexColumn(digits, to - 1) + 2 - hex_from);
    const QRect chars = Cells(y, CharColumn(digits, from), to - from);
    painter.fillRect(hex, palette().highlight());
    painter.fillRect(chars, palette().highlight());
    painter.save();
    // The whole row is drawn again in the highlight colour, clipped to the selected cells. Drawing
    // the same string from the same baseline puts the characters exactly where the first pass had
    // them.
    painter.setClipRegion(QRegion(hex) + chars);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(baseline, text);
    painter.restore();
  }

  if (!bytes_.isEmpty() && cursor_ / kBytesPerRow == row) {
    painter.setPen(palette().color(hasFocus() ? QPalette::Text : QPalette::Mid));
    // drawRect's outline reaches one pixel beyond the given width and height, so both are reduced
    // by one to stay inside the cell.
    painter.drawRect(HexCellRect(cursor_).adjusted(0, 0, -1, -1));
    painter.drawRect(CharCellRect(cursor_).adjusted(0, 0, -1, -1));
  }
}

// Scrolls by as little as needed: a cursor above the view becomes the top row, one below it the
// last full row. One that is already visible moves nothing.
void THexView::ScrollToCursor() {
  const qint64 row = cursor_ / kBytesPerRow;
  const int rows = FullRowsOnScreen();
  if (row < top_row_) {
    SetTopRow(row);
  } else if (row >= top_row_ + rows) {
    SetTopRow(row - rows + 1);
  }
}

void THexView::MoveCursor(qint64 offset, bool extend) {
  if (bytes_.isEmpty()) return;
  // Clamping lets callers pass offsets outside the array. Up from byte 5 asks for -11 and lands on
  // 0; down from byte 10 of 20 asks for 26 and lands on 19.
  cursor_ = std::clamp<qint64>(offset, 0, bytes_.size() - 1);
  if (extend) {
    // The anchor stays at the last plain move or click. Extending from byte 5 to byte 6 therefore
    // selects both.
    selected_ = true;
  } else {
    anchor_ = cursor_;
    selected_ = false;
  }
  ScrollToCursor();
  viewport()->update();
}

void THexView::SelectAll() {
  if (bytes_.isEmpty()) return;
  anchor_ = 0;
  cursor_ = bytes_.size() - 1;
  selected_ = true;
  viewport()->update();
}

void THexView::CopySelection() const {
  // Without a selection the clipboard keeps what it had. The same holds when SelectedHex throws,
  // as the text is made before it is set.
  if (!selected_) return;
  QApplication::clipboard()->setText(SelectedHex());
}

bool THexView::MoveByKey(const QKeyEvent& event) {
  const qint64 page = qint64{FullRowsOnScreen()} * kBytesPerRow;
  const qint64 row_start = cursor_ - cursor_ % kBytesPerRow;
  for (const KeyMotion& motion : kKeyMotions) {
    // The selecting form is tested first, and its result also tells MoveCursor whether to keep the
    // anchor.
    const bool extend = event.matches(motion.select);
    if (!extend && !event.matches(motion.move)) continue;
    switch (motion.step) {
      case Step::kPreviousByte:
        MoveCursor(cursor_ - 1, extend);
        break;
      case Step::kNextByte:
        MoveCursor(cursor_ + 1, extend);
        break;
      case Step::kPreviousRow:
        MoveCursor(cursor_ - kBytesPerRow, extend);
        break;
      case Step::kNextRow:
        MoveCursor(cursor_ + kBytesPerRow, extend);
        break;
      case Step::kPreviousPage:
        MoveCursor(cursor_ - page, extend);
        break;
      case Step::kNextPage:
        MoveCursor(cursor_ + page, extend);
        break;
      case Step::kRowStart:
        MoveCursor(row_start, extend);
        break;
      case Step::kRowEnd:
        MoveCursor(row_start + kBytesPerRow - 1, extend);
        break;
      case Step::kFirstByte:
        MoveCursor(0, extend);
        break;
      case Step::kLastByte:
        MoveCursor(bytes_.size() - 1, extend);
        break;
    }
    return true;
  }
  return false;
}

bool THexView::IsOwnKey(const QKeyEvent& event) const {
  if (event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll)) return true;
  return std::any_of(std::begin(kKeyMotions), std::end(kKeyMotions), [&](const KeyMotion& m) {
    return event.matches(m.move) || event.matches(m.select);
  });
}

bool THexView::event(QEvent* event) {
  // The window's own shortcuts (its Ctrl+A, Ctrl+C) must not take the keys the view answers.
  if (event->type() == QEvent::ShortcutOverride && IsOwnKey(*static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key to this view as an ordinary key press, which
    // keyPressEvent answers.
    event->accept();
    return true;
  }
  // The cursor's frame has another colour without the focus.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) viewport()->update();
  return QAbstractScrollArea::event(event);
}

void THexView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    CopySelection();
  } else if (!MoveByKey(*event)) {
    QAbstractScrollArea::keyPressEvent(event);
    // The base class decides whether to accept a key the view does not use, so the accept below
    // must be skipped.
    return;
  }
  event->accept();
}

// Needs a non-empty array, which both callers check: with no bytes the upper limit would be -1.
qint64 THexView::ByteAt(QPoint point) const {
  const int digits = OffsetDigits(bytes_.size());
  // floor, not integer division, so that a point just above the view gives row -1 and not 0; this
  // is what makes a drag past the top edge scroll up.
  const auto row = top_row_ + qint64(std::floor(double(point.y()) / LineHeight()));
  const int column =
      int(std::floor((point.x() - kMargin + horizontalScrollBar()->value()) / CharWidth()));
  if (row < 0) return 0;
  // A point below the last row, or right of a short one, counts as the last byte.
  return std::min(row * kBytesPerRow + IndexAtColumn(digits, column), bytes_.size() - 1);
}

void THexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (!bytes_.isEmpty()) {
    // A plain click sets the anchor for a later drag; with Shift the old anchor stays and the
    // selection reaches to the clicked byte.
    MoveCursor(ByteAt(event->position().toPoint()), event->modifiers().testFlag(Qt::ShiftModifier));
  }
  event->accept();
}

void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (!event->buttons().testFlag(Qt::LeftButton) || bytes_.isEmpty()) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  // A drag selects once it reaches another byte; beyond the view's edge it scrolls.
  const qint64 offset = ByteAt(event->position().toPoint());
  // Small movements within the clicked byte select nothing. Once a drag has begun, returning to
  // the first byte leaves that one byte selected.
  if (offset != cursor_) MoveCursor(offset, true);
  event->accept();
}

void THexView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  event->accept();  // the drag's selection is already made
}
