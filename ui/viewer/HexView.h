// THexView, the viewer's hex tab: decoded bytes as rows of sixteen, each row its offset, the bytes
// in hex and the bytes as characters, as hex dumps show them:
//
//   00000010  de ad be ef 00 01 02 03  41 42 43 44 0a 0d 7f 80  ........ABCD....
//
// - Virtual: the view keeps the caller's QByteArray (shared, never copied) and formats only the
//   rows on screen, so a 2 GB array opens, scrolls and jumps to its end at once.
// - Rows past what QScrollBar can count: the view keeps its own top row, a qint64; the scroll bar
//   only shows where it is. Past INT_MAX rows one scroll bar step stands for several rows
//   (ScrollStep), while the keys and the wheel still move by single rows.
// - Selection as in a spreadsheet: a cursor byte, and an anchor that a press sets and that drags,
//   Shift+click and Shift with the moving keys leave in place; the bytes from the anchor to the
//   cursor, both included, are selected. Ctrl+A selects all, Ctrl+C copies the selection as hex
//   text ("de ad be ef"), up to kHexCopyLimit bytes.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QRect>
#include <QString>
#include <stdexcept>

// A selection too large to copy as hex text; the message says so in the program's language.
class HexTextTooLarge : public std::runtime_error {
 public:
  explicit HexTextTooLarge(const QString& message);
};

class THexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The most bytes copied as hex text: 16 MB of bytes is 48 million characters, 96 MB as the
  // clipboard's UTF-16 text and 48 MB more as the UTF-8 that other programs paste. Past that no
  // one reads the text, and building it would take seconds and gigabytes; the copy is refused.
  static constexpr qsizetype kHexCopyLimit = qsizetype{16} << 20;
  static constexpr int kBytesPerRow = 16;

  explicit THexView(QWidget* parent = nullptr);

  // Shows `bytes` (kept, not copied) from the top, nothing selected, the cursor on the first byte.
  void SetBytes(QByteArray bytes);
  const QByteArray& Bytes() const { return bytes_; }

  // The selected bytes: the array itself when all of it is selected, otherwise a copy.
  QByteArray SelectedBytes() const;
  // The selected bytes as lowercase hex, one space between bytes; throws HexTextTooLarge when more
  // than kHexCopyLimit bytes are selected.
  QString SelectedHex() const;
  qsizetype CursorOffset() const { return cursor_; }

  // Where the byte at `offset` is drawn in the viewport, in the hex and in the character column;
  // above or below the viewport when its row is off screen.
  QRect HexCellRect(qint64 offset) const;
  QRect CharCellRect(qint64 offset) const;

  // One row as the view paints it: `row` of `bytes`, the offset in OffsetDigits(bytes.size())
  // digits. A short last row keeps its characters under the others' characters.
  static QString RowText(const QByteArray& bytes, qint64 row);
  // Eight hex digits up to 4 GB, as many as the last offset needs past it.
  static int OffsetDigits(qint64 size);
  // How many rows one scroll bar step stands for when the top row goes up to `last_top_row`: one
  // while the rows fit in int, enough beyond to keep the scroll bar's range within int.
  static qint64 ScrollStep(qint64 last_top_row);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  QSize viewportSizeHint() const override;

 private:
  struct Span {
    qint64 begin = 0;
    qint64 end = 0;  // past the last byte
  };

  qint64 RowCount() const;
  qint64 LastTopRow() const;
  int LineHeight() const;
  qreal CharWidth() const;
  int FullRowsOnScreen() const;
  int RowLength() const;
  Span Selection() const;
  // The viewport's y of a row, kept within a row or so of the viewport when it is far off.
  int RowY(qint64 row) const;
  // `length` characters from `column` at `y`, on whole pixels so that fills and clips meet.
  QRect Cells(int y, int column, int length) const;

  void PaintRow(QPainter& painter, qint64 row, int y);
  void UpdateScrollBars();
  void SetTopRow(qint64 row);
  void ScrollToCursor();
  void MoveCursor(qint64 offset, bool extend);
  bool MoveByKey(const QKeyEvent& event);
  bool IsOwnKey(const QKeyEvent& event) const;
  void SelectAll();
  void CopySelection() const;
  // The byte under a point of the viewport, the nearest byte when the point is off the bytes.
  qint64 ByteAt(QPoint point) const;

  QByteArray bytes_;
  qint64 top_row_ = 0;
  qint64 cursor_ = 0;
  qint64 anchor_ = 0;
  bool selected_ = false;  // whether the anchor-to-cursor span is a selection yet
  bool setting_scroll_bar_ = false;
  int wheel_remainder_ = 0;  // wheel turn, in eighths of a degree times lines, not yet a row
};
