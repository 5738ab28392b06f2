// The viewer of decoded bytes through the real window: opened from the context menu's entry and
// from the status bar's not-text hint, one window shown again with the current bytes, the views
// that apply to each kind of bytes, and inflation and decoding again with a way back. The views'
// own behaviour is tested in hex_view_test and viewer_views_test.
#include <zlib.h>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "../fixtures/der_cases.h"
#include "../fixtures/inflate_cases.h"
#include "../fixtures/viewer_cases.h"
#include "Application.h"
#include "ContentType.h"
#include "file_fixtures.h"
#include "viewer/TextView.h"
#include "viewer/Viewer.h"
#include "window_fixture.h"

namespace {

// Drives the viewer of decoded bytes through the main window. The helpers at the top build sample
// bytes, and a test passes their Base64 to View(), which puts it in Memo2, triggers the menu entry
// and checks that a viewer is showing. The test then reads the viewer's tabs, title, facts and
// buttons. Each slot has a window of its own, opened in init() and closed in cleanup(), so an
// encoding chosen or a viewer opened through one window is looked up afresh in the next.
QByteArray Picture(const char* format) {
  QImage image(30, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray Png() {
  return Picture("PNG");
}

constexpr char kSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
    "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>";

// The length is passed on explicitly because binary fixtures may hold zero bytes, at which a plain
// C string would end. The bytes are copied, so the result can be changed or kept freely.
QByteArray FromView(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Window bits as zlib takes them: 15 + 16 for gzip, 15 for zlib, -15 for raw deflate.
QByteArray Deflate(const QByteArray& bytes, int window_bits) {
  // Zeroing the struct leaves the allocator pointers null, which tells zlib to use its own
  // allocator. They must be set before deflateInit2 reads them.
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the output can have with the settings just made, so it is
  // asked after deflateInit2. With that much room, the single deflate call with Z_FINISH below can
  // write the whole stream and no loop is needed.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                 '\0');
  // zlib declares its input pointer without const, though deflate only reads through it, hence the
  // cast.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The array was made as large as the worst case. Without this cut, the zero bytes left after the
  // end of the stream would become part of the sample.
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

QByteArray Gzip(const QByteArray& bytes) {
  return Deflate(bytes, 15 + 16);
}

}  // namespace

class ViewerTest : public WindowFixture {
  Q_OBJECT

  QStatusBar* StatusBar() const { return form->findChild<QStatusBar*>("StatusBar1"); }
  TViewer* Viewer() const { return form->findChild<TViewer*>("Viewer"); }
  // Finds a button by its label. Hidden buttons are found too, so a test can ask whether one is
  // visible. The result is null when no button has that label.
  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : Viewer()->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  void View(const QString& base64) {
    Memo("Memo2")->SetExactText(base64);
    Action(QStringLiteral("查看解密结果…"))->trigger();
    QVERIFY(Viewer() != nullptr && Viewer()->isVisible());
  }

 private slots:
  // QTest runs this before every data row too, so each row of a table starts with a fresh window
  // and no viewer left from the row before.
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // Each kind of decoded bytes: the views offered, the type's name in the title, a fact the line
  // above the tabs gives, and the suffix the bytes are saved with ("" where the memo's text is not
  // plain Base64 and the row is about the viewer alone).
  void eachKindOfBytesGetsTheViewsThatApply_data() {
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<QString>("suffix");
    const QStringList image{"图像", "十六进制", "文本"};
    const QStringList bytes{"十六进制", "文本"};
    const QStringList certificate{"十六进制", "文本", "证书"};
    // 13 bytes repeated 100 times make 1300 bytes, repetitive enough that each compressed form is
    // much shorter than its source.
    const QByteArray text = QByteArray("line of text\n").repeated(100);
    QTest::newRow("PNG") << Base64Of(Png()) << image << "PNG 图像"
                         << "30 × 20"
                         << "png";
    QTest::newRow("JPEG") << Base64Of(Picture("JPEG")) << image << "JPEG 图像"
                          << "image/jpeg"
                          << "jpg";
    QTest::newRow("WebP") << Base64Of(Picture("WEBP")) << image << "WebP 图像"
                          << "image/webp"
                          << "webp";
    QTest::newRow("SVG") << Base64Of(kSvg) << image << "SVG 图像"
                         << "40 × 30"
                         << "svg";
    QTest::newRow("animated GIF") << Base64Of(FromView(fixtures::kAnimatedGif)) << image
                                  << "GIF 图像"
                                  << "帧"
                                  << "gif";
    QTest::newRow("DER certificate")
        << Base64Of(FromView(fixtures::kLeafDer)) << certificate << "X.509 证书"
        << "共 1 个证书"
        << "cer";
    // PEM in the memo is read as its wrapper: the viewer shows the DER inside.
    QTest::newRow("PEM chain") << QString::fromLatin1(fixtures::kLeafPem) +
                                      QString::fromLatin1(fixtures::kCaPem)
                               << certificate << "X.509 证书"
                               << "共 2 个证书"
                               << "";
    QTest::newRow("PKCS#8 key") << Base64Of(Bytes(fixtures::kPkcs8Key)) << certificate
                                << "PKCS#8 私钥"
                                << "私钥"
                                << "key";
    QTest::newRow("private key PEM")
        << QString::fromLatin1(fixtures::kEcPrivateKeyPem) << certificate << "PKCS#8 私钥"
        << "私钥"
        << "";
    QTest::newRow("PKCS#7") << Base64Of(Bytes(fixtures::kChainPkcs7)) << certificate
                            << "PKCS#7 文件"
                            << "共 2 个证书"
                            << "p7b";
    // The outer layer is gzip here and in the next row alike. The expected names differ because
    // the type also depends on what is inside: an archive here, plain lines there.
    QTest::newRow("tar.gz") << Base64Of(Bytes(fixtures::kTarGz)) << bytes
                            << "Tar 归档文件（gzip 压缩）"
                            << "application/x-compressed-tar"
                            << "tar.gz";
    QTest::newRow("gzip") << Base64Of(Gzip(text)) << bytes << "Gzip 归档文件"
                          << "application/gzip"
                          << "gz";
    QTest::newRow("zlib") << Base64Of(Deflate(text, 15)) << bytes << "zlib 压缩数据"
                          << "application/zlib"
                          << "zz";
    // The same lines as in the two rows above, but with no header around them. The expected name
    // and suffix are therefore those of unknown bytes, and the row is told apart by its tag when
    // the inflate button is checked.
    QTest::newRow("raw deflate") << Base64Of(Deflate(text, -15)) << bytes << "二进制数据"
                                 << "application/octet-stream"
                                 << "bin";
    QTest::newRow("text") << Base64Of("plain words\r\n") << bytes << "纯文本文档"
                          << "text/plain"
                          << "txt";
    // The length is given so that the sample is exactly the four bytes that the expected fact
    // counts. 0xFF never occurs in UTF-8, so this isn't plain text.
    QTest::newRow("unknown") << Base64Of(QByteArray("\x01\x02\x03\xFF", 4)) << bytes << "二进制数据"
                             << "4 字节"
                             << "bin";
    // Refused or read scaled, never decoded whole.
    QTest::newRow("30000 × 30000 PNG")
        << Base64Of(FromView(fixtures::kHugePng)) << image << "PNG 图像"
        << "image/png"
        << "png";
  }
  void eachKindOfBytesGetsTheViewsThatApply() {
    QFETCH(QString, base64);
    QFETCH(QStringList, tabs);
    QFETCH(QString, name);
    QFETCH(QString, fact);
    QFETCH(QString, suffix);
    View(base64);
    QCOMPARE(Viewer()->TabTitles(), tabs);
    QCOMPARE(Viewer()->windowTitle(), QStringLiteral("查看解密结果 – ") + name);
    QVERIFY2(Viewer()->Facts().contains(fact), qPrintable(Viewer()->Facts()));
    // The rows without a suffix hold PEM text. fromBase64 skips characters outside its alphabet
    // but would take the letters of the BEGIN and END lines as data, so the bytes below would not
    // be those the viewer shows.
    if (suffix.isEmpty()) return;
    const QByteArray decoded = QByteArray::fromBase64(base64.toLatin1());
    // The span borrows the array's memory, so `decoded` has to stay alive and unchanged until
    // ContentType returns.
    const auto head = std::span(reinterpret_cast<const std::uint8_t*>(decoded.constData()),
                                static_cast<std::size_t>(decoded.size()));
    QCOMPARE(FileSuffix(ContentType(head, {})), suffix);
    // Compressed data, raw deflate included, which has no signature, offers its inflated bytes.
    const bool compressed = QStringList{"tar.gz", "gz", "zz"}.contains(suffix) ||
                            QTest::currentDataTag() == QStringLiteral("raw deflate");
    QCOMPARE(Button(QStringLiteral("解压"))->isVisible(), compressed);
  }

  void oneViewerShowsTheCurrentBytesAndClosingChangesNothing() {
    View(Base64Of(Png()));
    TViewer* first = Viewer();
    first->close();
    QCOMPARE(Memo("Memo2")->ExactText(), Base64Of(Png()));
    View(Base64Of("plain words\r\n"));
    // The same pointer after closing and opening again means that closing hid the viewer and did
    // not delete it. The count on the next line rules out a second one beside it.
    QCOMPARE(Viewer(), first);
    QCOMPARE(form->findChildren<TViewer*>().size(), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(Viewer()->TabTitles(), (QStringList{"十六进制", "文本"}));
  }

  void theNotTextHintOpensTheViewer() {
    Memo("Memo2")->SetExactText(Base64Of(Png()));
    // Decoding a PNG into the text memo is what brings up the hint. The message, the hand cursor
    // and the click on the bar are then checked in the order a user meets them.
    QTest::mouseClick(form->findChild<QPushButton*>("Button4"), Qt::LeftButton);
    QVERIFY2(StatusBar()->currentMessage().endsWith(QStringLiteral("：点击查看")),
             qPrintable(StatusBar()->currentMessage()));
    QCOMPARE(StatusBar()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QVERIFY(Viewer() != nullptr && Viewer()->isVisible());
    QCOMPARE(Viewer()->TabTitles().constFirst(), QStringLiteral("图像"));
  }

  // UTF-8 text under the default GBK: the text view is chosen, names UTF-8, and its click makes
  // UTF-8 the window's choice; the list switches the window's choice too.
  void textViewOffersTheEncodingTheTextIsIn() {
    const QString text = QStringLiteral("这是一段用 UTF-8 写的文字，默认的 GBK 读不出来。");
    View(Base64Of(text.toUtf8()));
    auto* view = Viewer()->findChild<TTextView*>("TextView");
    QCOMPARE(Viewer()->CurrentTab(), QStringLiteral("文本"));
    auto* hint = view->findChild<QLabel*>("LikelyEncodingHint");
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("「UTF-8」")), qPrintable(hint->text()));
    // Emitting the signal stands in for a click on the link, so the test needs no position of the
    // link inside the label.
    emit hint->linkActivated(QStringLiteral("#"));
    QVERIFY(Action(QStringLiteral("UTF-8"))->isChecked());
    QCOMPARE(view->Text(), text);
    QVERIFY(!hint->isVisible());
    auto* encodings = view->findChild<QComboBox*>();
    encodings->setCurrentIndex(0);
    // QComboBox emits activated only when the user picks an entry, not when code sets the index,
    // so the test emits it itself. Entry 0 is the default GBK, as the checked action below shows.
    // The text is misread again under it, so the hint must come back.
    emit encodings->activated(0);
    QVERIFY(Action(QStringLiteral("系统默认（936 GBK）"))->isChecked());
    QVERIFY(hint->isVisible());
  }

  void compressedBytesInflateAndComeBack() {
    const QByteArray text = QByteArray("line of text\n").repeated(1000);
    View(Base64Of(Gzip(text)));
    QVERIFY(Button(QStringLiteral("解压"))->isVisible());
    QVERIFY(!Button(QStringLiteral("返回"))->isVisible());
    Button(QStringLiteral("解压"))->click();
    // 13 bytes times 1000 is 13000, shown with its digits grouped. The number is the inflated
    // size, so it can't come from the gzip bytes themselves.
    QVERIFY2(Viewer()->Facts().contains(QStringLiteral("13 000 字节")),
             qPrintable(Viewer()->Facts()));
    QVERIFY(Button(QStringLiteral("返回"))->isVisible());
    Button(QStringLiteral("返回"))->click();
    // One inflation leaves one step to go back. After it the viewer is at the memo's own bytes
    // again, where inflating is offered and going back is not.
    QVERIFY(!Button(QStringLiteral("返回"))->isVisible());
    QVERIFY(Button(QStringLiteral("解压"))->isVisible());
  }

  void base64InsideIsDecodedAgain() {
    // As Helm keeps a secret: the Base64 of gzip'ed Base64 text.
    const QByteArray inner = Base64Of(Png()).toLatin1();
    // Three layers lie under the memo's text. Opening the viewer takes off the outer Base64,
    // inflating takes off the gzip, and decoding again takes off the inner Base64, which leaves
    // the PNG and its image tab.
    View(Base64Of(Gzip(inner)));
    Button(QStringLiteral("解压"))->click();
    QVERIFY(Button(QStringLiteral("再次解密"))->isVisible());
    Button(QStringLiteral("再次解密"))->click();
    QCOMPARE(Viewer()->TabTitles().constFirst(), QStringLiteral("图像"));
  }
};

// QTEST_MAIN would create a plain QApplication. The window is to run under the program's own
// Application, so it is built here, before the test object and any widget.
int main(int argc, char** argv) {
  Application application(argc, argv);
  ViewerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "viewer_test.moc"
