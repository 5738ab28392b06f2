// The viewer of decoded bytes through the real window: opened from the context menu's entry and
// from the status bar's not-text hint, one window shown again with the current bytes, the views
// that apply to each kind of bytes, and inflation and decoding again with a way back. The views'
// own behaviour is tested in hex_view_test and viewer_views_test.
#include <zlib.h>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "../fixtures/viewer_cases.h"
#include "Application.h"
#include "file_fixtures.h"
#include "viewer/Viewer.h"
#include "window_fixture.h"

namespace {

QByteArray Png() {
  QImage image(30, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

QByteArray FromView(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray Gzip(const QByteArray& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                 '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

}  // namespace

class ViewerTest : public WindowFixture {
  Q_OBJECT

  QStatusBar* StatusBar() const { return form->findChild<QStatusBar*>("StatusBar1"); }
  TViewer* Viewer() const { return form->findChild<TViewer*>("Viewer"); }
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
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void eachKindOfBytesGetsTheViewsThatApply_data() {
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("facts");
    QTest::newRow("PNG") << Base64Of(Png()) << QStringList{"图像", "十六进制", "文本"}
                         << "image/png";
    QTest::newRow("text") << Base64Of("plain words\r\n") << QStringList{"十六进制", "文本"}
                          << "text/plain";
    QTest::newRow("unknown") << Base64Of(QByteArray("\x01\x02\x03\xFF", 4))
                             << QStringList{"十六进制", "文本"} << "4 字节";
    QTest::newRow("animated GIF") << Base64Of(FromView(fixtures::kAnimatedGif))
                                  << QStringList{"图像", "十六进制", "文本"} << "帧";
    QTest::newRow("DER certificate") << Base64Of(FromView(fixtures::kLeafDer))
                                     << QStringList{"十六进制", "文本", "证书"} << "共 1 个证书";
    // PEM in the memo is read as its wrapper: the viewer shows the DER inside.
    QTest::newRow("PEM chain") << QString::fromLatin1(fixtures::kLeafPem) +
                                      QString::fromLatin1(fixtures::kCaPem)
                               << QStringList{"十六进制", "文本", "证书"} << "共 2 个证书";
    QTest::newRow("private key") << QString::fromLatin1(fixtures::kEcPrivateKeyPem)
                                 << QStringList{"十六进制", "文本", "证书"} << "私钥";
    // Refused or read scaled, never decoded whole.
    QTest::newRow("30000 × 30000 PNG") << Base64Of(FromView(fixtures::kHugePng))
                                       << QStringList{"图像", "十六进制", "文本"} << "image/png";
  }
  void eachKindOfBytesGetsTheViewsThatApply() {
    QFETCH(QString, base64);
    QFETCH(QStringList, tabs);
    QFETCH(QString, facts);
    View(base64);
    QCOMPARE(Viewer()->TabTitles(), tabs);
    QVERIFY2(Viewer()->Facts().contains(facts), qPrintable(Viewer()->Facts()));
    QVERIFY(Viewer()->windowTitle().startsWith(QStringLiteral("查看解密结果")));
  }

  void oneViewerShowsTheCurrentBytesAndClosingChangesNothing() {
    View(Base64Of(Png()));
    TViewer* first = Viewer();
    first->close();
    QCOMPARE(Memo("Memo2")->ExactText(), Base64Of(Png()));
    View(Base64Of("plain words\r\n"));
    QCOMPARE(Viewer(), first);
    QCOMPARE(form->findChildren<TViewer*>().size(), 1);
    QCOMPARE(Viewer()->TabTitles(), (QStringList{"十六进制", "文本"}));
  }

  void theNotTextHintOpensTheViewer() {
    Memo("Memo2")->SetExactText(Base64Of(Png()));
    QTest::mouseClick(form->findChild<QPushButton*>("Button4"), Qt::LeftButton);
    QVERIFY2(StatusBar()->currentMessage().endsWith(QStringLiteral("：点击查看")),
             qPrintable(StatusBar()->currentMessage()));
    QCOMPARE(StatusBar()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QVERIFY(Viewer() != nullptr && Viewer()->isVisible());
    QCOMPARE(Viewer()->TabTitles().constFirst(), QStringLiteral("图像"));
  }

  void compressedBytesInflateAndComeBack() {
    const QByteArray text = QByteArray("line of text\n").repeated(1000);
    View(Base64Of(Gzip(text)));
    QVERIFY(Button(QStringLiteral("解压"))->isVisible());
    QVERIFY(!Button(QStringLiteral("返回"))->isVisible());
    Button(QStringLiteral("解压"))->click();
    QVERIFY2(Viewer()->Facts().contains(QStringLiteral("13 000 字节")),
             qPrintable(Viewer()->Facts()));
    QVERIFY(Button(QStringLiteral("返回"))->isVisible());
    Button(QStringLiteral("返回"))->click();
    QVERIFY(!Button(QStringLiteral("返回"))->isVisible());
    QVERIFY(Button(QStringLiteral("解压"))->isVisible());
  }

  void base64InsideIsDecodedAgain() {
    // As Helm keeps a secret: the Base64 of gzip'ed Base64 text.
    const QByteArray inner = Base64Of(Png()).toLatin1();
    View(Base64Of(Gzip(inner)));
    Button(QStringLiteral("解压"))->click();
    QVERIFY(Button(QStringLiteral("再次解密"))->isVisible());
    Button(QStringLiteral("再次解密"))->click();
    QCOMPARE(Viewer()->TabTitles().constFirst(), QStringLiteral("图像"));
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  ViewerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "viewer_test.moc"
