// The viewer's hex tab: the rows it writes, selection by mouse and keys, copy as hex text, and
// arrays far larger than anyone scrolls through a row at a time.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "Application.h"
#include "message_box_capture.h"
#include "viewer/HexView.h"

namespace {

// 256 MB, 16 million rows: a hex view that did anything per row would take seconds on it.
constexpr qsizetype kLarge = qsizetype{256} << 20;

QByteArray Counting(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i)
    bytes[i] = char(i);
  return bytes;
}

}  // namespace

class HexViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<THexView> view;

  void Show(const QByteArray& bytes, QSize size = {760, 300}) {
    view = std::make_unique<THexView>();
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->SetBytes(bytes);
  }
  QPoint HexCell(qint64 offset) const { return view->HexCellRect(offset).center(); }
  QPoint CharCell(qint64 offset) const { return view->CharCellRect(offset).center(); }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  }
  bool CursorOnScreen() const {
    return view->viewport()->rect().contains(view->HexCellRect(view->CursorOffset()));
  }

 private slots:
  void rowText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("full row, printable ASCII as is, the rest as dots")
        << QByteArray("\xde\xad\xbe\xef\x00\x1f\x20\x7e\x7f\x80\xff\x41\x42\x43\x0a\x0d", 16)
        << qint64{0}
        << "00000000  de ad be ef 00 1f 20 7e  7f 80 ff 41 42 43 0a 0d  ...... ~...ABC..";
    QTest::newRow("second row") << QByteArray(16, 'a') + "wxyzwxyzwxyzwxyz" << qint64{1}
                                << "00000010  77 78 79 7a 77 78 79 7a  77 78 79 7a 77 78 79 7a  "
                                   "wxyzwxyzwxyzwxyz";
    QTest::newRow("short last row keeps its characters in their column")
        << QByteArray(0x12345, 'x') << qint64{0x1234}
        << QStringLiteral("00012340  78 78 78 78 78").leftJustified(60) + "xxxxx";
    QTest::newRow("one byte") << QByteArray(1, '\0') << qint64{0}
                              << QStringLiteral("00000000  00").leftJustified(60) + ".";
  }
  void rowText() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, row);
    QFETCH(QString, text);
    QCOMPARE(THexView::RowText(bytes, row), text);
  }

  void offsetDigits_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty") << qint64{0} << 8;
    QTest::newRow("4 GB: last offset ffffffff") << (qint64{1} << 32) << 8;
    QTest::newRow("4 GB and a byte") << (qint64{1} << 32) + 1 << 9;
    QTest::newRow("64 GB") << (qint64{1} << 36) << 9;
    QTest::newRow("64 GB and a byte") << (qint64{1} << 36) + 1 << 10;
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 16;
  }
  void offsetDigits() {
    QFETCH(qint64, size);
    QFETCH(int, digits);
    QCOMPARE(THexView::OffsetDigits(size), digits);
  }

  // The scroll bar's range stays within int and its last step still reaches the last row.
  void scrollStepKeepsTheScrollBarInInt_data() {
    QTest::addColumn<qint64>("last_top_row");
    QTest::newRow("none") << qint64{0};
    QTest::newRow("INT_MAX rows") << qint64{INT_MAX};
    QTest::newRow("INT_MAX + 1 rows") << qint64{INT_MAX} + 1;
    QTest::newRow("64 GB") << (qint64{1} << 32);
    QTest::newRow("largest array") << std::numeric_limits<qint64>::max() / 16;
  }
  void scrollStepKeepsTheScrollBarInInt() {
    QFETCH(qint64, last_top_row);
    const qint64 step = THexView::ScrollStep(last_top_row);
    const qint64 maximum = (last_top_row + step - 1) / step;
    QCOMPARE(step == 1, last_top_row <= INT_MAX);
    QVERIFY(maximum <= INT_MAX);
    QVERIFY(maximum * step >= last_top_row);
  }

  void namedForScreenReaders() {
    Show(Counting(4));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("十六进制"));
    QCOMPARE(view->objectName(), QStringLiteral("HexView"));
    // Columns line up only when every character is as wide as the others.
    const QFontMetricsF metrics(view->font());
    for (QChar shown : QStringLiteral("W.i ~f"))
      QCOMPARE(metrics.horizontalAdvance(shown), metrics.horizontalAdvance(u'0'));
  }

  void keepsTheArrayItIsGiven() {
    const QByteArray bytes = Counting(64);
    Show(bytes);
    QCOMPARE(view->Bytes().constData(), bytes.constData());
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->SelectedBytes().constData(), bytes.constData());
  }

  void mouseSelects() {
    const QByteArray bytes = Counting(64);
    Show(bytes);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, HexCell(5));
    QCOMPARE(view->CursorOffset(), 5);
    QCOMPARE(view->SelectedBytes(), QByteArray());

    // From the hex column into the character column.
    Drag(HexCell(2), CharCell(5));
    QCOMPARE(view->SelectedBytes(), bytes.mid(2, 4));
    QCOMPARE(view->CursorOffset(), 5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, CharCell(20));
    QCOMPARE(view->SelectedBytes(), bytes.mid(2, 19));
    QCOMPARE(view->CursorOffset(), 20);

    Drag(CharCell(40), HexCell(33));
    QCOMPARE(view->SelectedBytes(), bytes.mid(33, 8));
    // Past the end of a row, and below the last one.
    Drag(HexCell(17), QPoint(view->viewport()->width() - 2, HexCell(17).y()));
    QCOMPARE(view->SelectedBytes(), bytes.mid(17, 15));
    Drag(HexCell(60), QPoint(HexCell(0).x(), view->viewport()->height() - 2));
    QCOMPARE(view->SelectedBytes(), bytes.mid(60));
  }

  void keysMoveAndSelect_data() {
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("selection_begin");
    QTest::addColumn<qint64>("selection_size");
    const QKeyCombination right(Qt::Key_Right), left(Qt::Key_Left), up(Qt::Key_Up),
        down(Qt::Key_Down), home(Qt::Key_Home), end(Qt::Key_End);
    const auto shift = [](Qt::Key key) { return QKeyCombination(Qt::ShiftModifier, key); };
    const auto control = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    using Keys = QList<QKeyCombination>;
    QTest::newRow("right") << Keys{right, right} << qint64{2} << qint64{0} << qint64{0};
    QTest::newRow("left at the first byte") << Keys{left} << qint64{0} << qint64{0} << qint64{0};
    QTest::newRow("down and up") << Keys{down, down, up} << qint64{16} << qint64{0} << qint64{0};
    QTest::newRow("down from the last row to the last byte")
        << Keys{right, down, down, down, down} << qint64{63} << qint64{0} << qint64{0};
    QTest::newRow("end of a row") << Keys{down, right, end} << qint64{31} << qint64{0} << qint64{0};
    QTest::newRow("home of a row") << Keys{down, end, home} << qint64{16} << qint64{0} << qint64{0};
    QTest::newRow("ctrl+end") << Keys{control(Qt::Key_End)} << qint64{63} << qint64{0} << qint64{0};
    QTest::newRow("ctrl+home") << Keys{down, down, control(Qt::Key_Home)} << qint64{0} << qint64{0}
                               << qint64{0};
    QTest::newRow("shift+right") << Keys{shift(Qt::Key_Right), shift(Qt::Key_Right)} << qint64{2}
                                 << qint64{0} << qint64{3};
    QTest::newRow("shift+down, shift+left") << Keys{right, shift(Qt::Key_Down), shift(Qt::Key_Left)}
                                            << qint64{16} << qint64{1} << qint64{16};
    QTest::newRow("shift back past the anchor") << Keys{right,
                                                        right,
                                                        right,
                                                        shift(Qt::Key_Left),
                                                        shift(Qt::Key_Left),
                                                        shift(Qt::Key_Left),
                                                        shift(Qt::Key_Left)}
                                                << qint64{0} << qint64{0} << qint64{4};
    QTest::newRow("a move without shift ends the selection")
        << Keys{shift(Qt::Key_Right), right} << qint64{2} << qint64{0} << qint64{0};
    QTest::newRow("shift+end") << Keys{right, shift(Qt::Key_End)} << qint64{15} << qint64{1}
                               << qint64{15};
    QTest::newRow("shift+ctrl+end")
        << Keys{down, down, down,
                QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_End)}
        << qint64{63} << qint64{48} << qint64{16};
  }
  void keysMoveAndSelect() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(qint64, cursor);
    QFETCH(qint64, selection_begin);
    QFETCH(qint64, selection_size);
    const QByteArray bytes = Counting(64);
    Show(bytes);
    for (QKeyCombination key : keys)
      QTest::keyClick(view.get(), key.key(), key.keyboardModifiers());
    QCOMPARE(view->CursorOffset(), cursor);
    QCOMPARE(view->SelectedBytes(), bytes.mid(selection_begin, selection_size));
  }

  void keysScrollToTheCursor() {
    Show(Counting(4096), {760, 200});
    const int rows_on_screen = view->viewport()->height() / view->fontMetrics().lineSpacing();
    QScrollBar* scroll_bar = view->verticalScrollBar();
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    QCOMPARE(view->CursorOffset(), rows_on_screen * 16);
    QVERIFY(CursorOnScreen());
    QVERIFY(scroll_bar->value() > 0);
    for (int i = 0; i < rows_on_screen + 2; ++i)
      QTest::keyClick(view.get(), Qt::Key_Down);
    QVERIFY(CursorOnScreen());
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(CursorOnScreen());
    QCOMPARE(scroll_bar->value(), scroll_bar->maximum());
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QCOMPARE(view->CursorOffset(), 4095 - rows_on_screen * 16);
    QVERIFY(CursorOnScreen());
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(scroll_bar->value(), 0);

    // New bytes start again from the top, with nothing selected.
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    view->SetBytes(Counting(4000));
    QCOMPARE(scroll_bar->value(), 0);
    QCOMPARE(view->CursorOffset(), 0);
    QCOMPARE(view->SelectedBytes(), QByteArray());
  }

  void selectionIsHighlightedInBothColumns() {
    Show(Counting(64));
    QTest::keyClick(view.get(), Qt::Key_Right);
    for (int i = 0; i < 4; ++i)
      QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    const QImage shown = view->viewport()->grab().toImage();
    const auto color_at = [&](QRect cell) {
      return shown.pixelColor(cell.topLeft() + QPoint(1, 1));
    };
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const QColor base = view->palette().color(QPalette::Base);
    for (qint64 selected : {1, 3, 4}) {
      QCOMPARE(color_at(view->HexCellRect(selected)), highlight);
      QCOMPARE(color_at(view->CharCellRect(selected)), highlight);
    }
    for (qint64 other : {0, 6, 17}) {
      QCOMPARE(color_at(view->HexCellRect(other)), base);
      QCOMPARE(color_at(view->CharCellRect(other)), base);
    }
  }

  void copiesTheSelectionAsHex() {
    Show(QByteArray("\xde\xad\xbe\xef", 4));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));  // nothing selected
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("de ad be ef"));
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ad be"));
  }

  void emptyViewTakesEveryKey() {
    Show(QByteArray());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    for (QKeyCombination key :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_A),
          QKeyCombination(Qt::ControlModifier, Qt::Key_C), QKeyCombination(Qt::Key_Right),
          QKeyCombination(Qt::Key_PageDown), QKeyCombination(Qt::ShiftModifier, Qt::Key_End)})
      QTest::keyClick(view.get(), key.key(), key.keyboardModifiers());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(view->CursorOffset(), 0);
    QCOMPARE(view->SelectedBytes(), QByteArray());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
  }

  // The scroll bar's end shows the last row, drawn as RowText writes it.
  void scrollsToTheEndOfALargeArray() {
    Show(QByteArray(kLarge, '\0'));
    QScrollBar* scroll_bar = view->verticalScrollBar();
    scroll_bar->setValue(scroll_bar->maximum());
    const qint64 last_row = kLarge / 16 - 1;
    const QRect last_cell = view->HexCellRect(kLarge - 1);
    QVERIFY(view->viewport()->rect().contains(last_cell));

    const QImage shown =
        view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics metrics = view->fontMetrics();
    QImage row(shown.width(), metrics.lineSpacing(), QImage::Format_ARGB32_Premultiplied);
    bool found = false;
    // The left margin is the view's own: any of the first few pixels will do.
    for (int x = 0; x < 16 && !found; ++x) {
      row.fill(view->palette().color(QPalette::Base));
      QPainter painter(&row);
      painter.setFont(view->font());
      painter.setPen(view->palette().color(QPalette::Text));
      painter.drawText(QPoint(x, metrics.ascent()), THexView::RowText(view->Bytes(), last_row));
      painter.end();
      found = shown.copy(0, last_cell.top(), row.width(), row.height()) == row;
    }
    QVERIFY2(found, qPrintable(THexView::RowText(view->Bytes(), last_row)));

    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->CursorOffset(), kLarge - 1);
    QVERIFY(CursorOnScreen());
  }

  // Past kHexCopyLimit bytes the copy is refused with a message, and the clipboard keeps what it
  // had; the limit itself copies.
  void refusesToCopyAHugeSelection() {
    Show(QByteArray(kLarge, '\0'));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    const std::optional<ShownMessageBox> box =
        CaptureMessageBox([&] { QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier); });
    QVERIFY(box.has_value());
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY2(box->text.startsWith(QStringLiteral("选中的字节过多")), qPrintable(box->text));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    view->SetBytes(QByteArray(THexView::kHexCopyLimit + 1, '\xab'));
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY_THROWS_EXCEPTION(HexTextTooLarge, view->SelectedHex());
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    const QString hex = view->SelectedHex();
    QCOMPARE(hex.size(), THexView::kHexCopyLimit * 3 - 1);
    QVERIFY(hex.startsWith(QStringLiteral("ab ab ")));
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  HexViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "hex_view_test.moc"
