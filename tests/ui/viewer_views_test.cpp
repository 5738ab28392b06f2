// The viewer's image and certificate views, on their own: every image form they take (and the
// hostile ones they must survive), the choice of size, and certificates checked against what
// openssl printed for them when the fixtures were made (scripts/viewer_fixtures.sh).
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <string_view>

#include "../fixtures/viewer_cases.h"
#include "Application.h"
#include "viewer/CertificateView.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"

namespace {

// Tests the image view and the certificate view as widgets, without the main window. Image tests
// pass encoded bytes to SetBytes() and then compare the facts and message with the rectangle and
// pixels the canvas paints. Certificate tests read the view's text back as lines and look up the
// value after a label. The helpers above the class turn fixtures and openssl's output into the
// form the views show, so that expected values don't come from the views themselves. The image
// view is made anew for each test and row, while certificate tests each create their own.
QByteArray Bytes(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Stops the whole run, since an empty sample would make a later check fail, or pass, for a
  // reason that has nothing to do with the view.
  if (!image.save(&buffer, format)) qFatal("Qt wrote no %s", format);
  return bytes;
}

QImage Filled(QSize size, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(size, format);
  // A new QImage holds whatever was in its memory, so without the fill the pixels checked later
  // would be arbitrary.
  image.fill(colour);
  return image;
}

// "Jan  1 00:00:00 2124 GMT", as openssl prints a time, the way the view shows it.
QString ViewTime(std::string_view openssl_time) {
  // The C locale reads English month names whatever the system's language. simplified() turns the
  // two spaces that openssl puts before a one-digit day into one, to match the single space in the
  // format. GMT is quoted in the format, so it is matched as plain text and sets no time zone: the
  // result counts as local time.
  const QDateTime time = QLocale::c().toDateTime(Text(openssl_time).simplified(),
                                                 QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
  // Takes the same date and clock time as UTC, with no conversion, so the machine's time zone
  // can't shift the result. "Jan  1 00:00:00 2124 GMT" becomes "2124-01-01 00:00:00 UTC".
  return QDateTime(time.date(), time.time(), Qt::UTC)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// openssl prints a serial as bare hex; the view puts colons between the bytes.
QString ColonSerial(std::string_view hex) {
  QString serial;
  // Walks the text two digits, or one byte, at a time, with a colon before each pair but the
  // first: "0A1B2C" gives "0A:1B:2C". An even number of digits is expected, since an odd one would
  // leave a single digit at the end.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i > 0) serial += QLatin1Char(':');
    serial += Text(hex.substr(i, 2));
  }
  return serial;
}

// The DER inside a PEM block.
QByteArray DerOf(std::string_view pem) {
  QByteArray base64;
  for (const QByteArray& line : Bytes(pem).split('\n')) {
    // Drops the BEGIN and END lines and joins the rest. The text should hold one block, because
    // the Base64 of several would run together into one. The chain tests therefore call this once
    // for each certificate and join the DER.
    if (!line.startsWith("-----")) base64 += line;
  }
  return QByteArray::fromBase64(base64);
}

// The value beside `label` in the view's text, where each cell of a row is a line.
QString FieldValue(const QString& text, const QString& label) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The label must be a whole line, and the first such line counts, so with several certificates
  // this reads from the first that has the field. A label that is missing, or is the last line,
  // gives an empty string instead of an index out of range.
  const qsizetype at = lines.indexOf(label);
  return at >= 0 && at + 1 < lines.size() ? lines[at + 1] : QString();
}

}  // namespace

// Lets a test table carry the struct as a column and QFETCH take it out again. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(fixtures::CertificateFields)

class ViewerViewsTest : public QObject {
  Q_OBJECT

 private:
  // Replaced before each test and row. Pointers from Canvas(), Scroll() and Button() belong to the
  // current view and end with it, so they are looked up at each use.
  std::unique_ptr<TImageView> image_view;

  TImageCanvas* Canvas() const { return image_view->findChild<TImageCanvas*>(); }
  QScrollArea* Scroll() const { return image_view->findChild<QScrollArea*>(); }
  QToolButton* Button(const char* name) const {
    return image_view->findChild<QToolButton*>(QString::fromLatin1(name));
  }
  // Renders the canvas widget and reads one pixel, so scaling and the background behind
  // transparency are part of what is checked. The point is in widget coordinates, which match the
  // image's pixels at a device pixel ratio of 1.
  QRgb PixelAt(QPoint point) const { return Canvas()->grab().toImage().pixel(point); }
  QRgb PictureCentre() const { return PixelAt(Canvas()->PictureRect().center()); }

 private slots:
  void init() {
    image_view = std::make_unique<TImageView>();
    // The sizes in the tests depend on this one: pictures up to 120 × 80 fit inside and are
    // expected unscaled, while those with a side of 1000 or 2000 do not fit.
    image_view->resize(400, 300);
    image_view->show();
    // Sizes of the viewport and the canvas are compared below, so the window has to be shown and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(image_view.get()));
  }
  void cleanup() { image_view.reset(); }

  void viewsAreNamedForAssistiveTechnology() {
    QCOMPARE(image_view->objectName(), QStringLiteral("ImageView"));
    QCOMPARE(image_view->accessibleName(), QStringLiteral("图像"));
    TCertificateView certificates;
    QCOMPARE(certificates.objectName(), QStringLiteral("CertificateView"));
    QCOMPARE(certificates.accessibleName(), QStringLiteral("证书"));
  }

  void readsEachFormat_data() {
    QTest::addColumn<QByteArray>("format");
    for (const char* format : {"png", "jpeg", "bmp", "webp", "tiff"})
      QTest::newRow(format) << QByteArray(format);
  }
  void readsEachFormat() {
    QFETCH(QByteArray, format);
    // The sample is made by Qt as well, so the list of formats it can write decides whether the
    // test can run.
    if (!QImageWriter::supportedImageFormats().contains(format))
      QSKIP("Qt's plugin for this format is not installed (qt6-image-formats-plugins)");
    const QImage picture = Filled(QSize(120, 80), QColor(0, 0, 255), QImage::Format_RGB32);
    QVERIFY(image_view->SetBytes(Encoded(picture, format)));
    QCOMPARE(image_view->Facts(), QStringLiteral("120 × 80 像素"));
    QCOMPARE(image_view->Message(), QString());
    QCOMPARE(Canvas()->PictureRect().size(), QSize(120, 80));
    const QColor centre(PictureCentre());
    // JPEG, and WebP as Qt may write it, don't keep colours exactly, so the centre has to be
    // clearly blue and not equal to the colour that was filled in.
    QVERIFY2(centre.blue() > 200 && centre.red() < 50, qPrintable(centre.name()));
  }

  void animatedGifPlaysItsFrames() {
    QVERIFY(image_view->SetBytes(Bytes(fixtures::kAnimatedGif)));
    QCOMPARE(image_view->Facts(), QStringLiteral("4 × 4 像素，3 帧"));
    // Red, green and blue for a tenth of a second each, round and round.
    QTRY_COMPARE(QColor(PictureCentre()), QColor(255, 0, 0));
    QTRY_COMPARE(QColor(PictureCentre()), QColor(0, 255, 0));
    QTRY_COMPARE(QColor(PictureCentre()), QColor(0, 0, 255));
  }

  void svgIsDrawnAtItsSize() {
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'>"
        "<rect width='60' height='30' fill='#00f'/></svg>";
    QVERIFY(image_view->SetBytes(svg));
    QCOMPARE(image_view->Facts(), QStringLiteral("60 × 30 像素"));
    QCOMPARE(Canvas()->PictureRect().size(), QSize(60, 30));
    QCOMPARE(QColor(PictureCentre()), QColor(0, 0, 255));
  }

  // Qt SVG would read the file an <image> names; only images inside the SVG are drawn.
  void svgDrawsNothingFromOutsideItself() {
    QTemporaryDir folder;
    const QString red_file = folder.filePath(QStringLiteral("red.png"));
    // The file has to exist and be readable, or a view that did follow the references would draw
    // nothing and the test would pass all the same.
    QVERIFY(Filled(QSize(8, 8), Qt::red).save(red_file));
    const QByteArray green = Encoded(Filled(QSize(8, 8), Qt::green), "png").toBase64();
    // Four images of 10 × 10 stand side by side. The first three name the red file by a plain
    // path, a file URL and an XML entity; the fourth carries its green pixels inside the SVG.
    const QByteArray svg =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY file '" + red_file.toUtf8() +
        "'>]><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
        " width='40' height='10'>"
        "<image x='0' y='0' width='10' height='10' xlink:href='" +
        red_file.toUtf8() +
        "'/>"
        "<image x='10' y='0' width='10' height='10' href='file://" +
        red_file.toUtf8() +
        "'/>"
        "<image x='20' y='0' width='10' height='10' xlink:href='&file;'/>"
        "<image x='30' y='0' width='10' height='10' xlink:href='data:image/png;base64," +
        green + "'/></svg>";
    QVERIFY(image_view->SetBytes(svg));
    const QPoint origin = Canvas()->PictureRect().topLeft();
    // The columns are the centres of the first three images, at 0 to 10, 10 to 20 and 20 to 30.
    for (int x : {5, 15, 25})
      QVERIFY2(QColor(PixelAt(origin + QPoint(x, 5))) != QColor(Qt::red),
               qPrintable(QString::number(x)));
    // The embedded image must appear, which shows that the SVG was drawn and its images were not
    // all dropped. Without this, a blank canvas would pass the checks above.
    QCOMPARE(QColor(PixelAt(origin + QPoint(35, 5))), QColor(Qt::green));
  }

  void hostileImagesNeverCrash_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("facts");
    QByteArray png = Encoded(Filled(QSize(64, 64), Qt::blue), "png");
    QByteArray jpeg = Encoded(Filled(QSize(64, 64), Qt::blue), "jpeg");
    QByteArray gif = Bytes(fixtures::kAnimatedGif);
    // The size stands at the start of a PNG, so half the file is enough to report it, whether or
    // not the pixels can be read. Rows that give QString() ask nothing of the facts, since every
    // string starts with an empty one.
    QTest::newRow("png cut in half") << png.first(png.size() / 2) << "64 × 64 像素";
    QTest::newRow("jpeg cut in half") << jpeg.first(jpeg.size() / 2) << QString();
    QTest::newRow("gif cut in half") << gif.first(gif.size() / 2) << "4 × 4 像素";
    // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes hold the size and the
    // first 7 bytes of the next chunk, but no pixels.
    QTest::newRow("png header only") << png.first(40) << QString();
    QByteArray nested = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    // The elements are never closed. A reader that calls itself for each nested element would go
    // 100000 calls deep here and could run out of stack.
    for (int i = 0; i < 100000; ++i)
      nested += "<g>";
    QTest::newRow("svg nested 100000 deep") << nested << "10 × 10 像素";
  }
  void hostileImagesNeverCrash() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, facts);
    // True even for damaged files: the result says that the bytes were taken as an image, not that
    // a picture could be drawn. Bytes that are no image give false, as bytesThatAreNoImage checks.
    QVERIFY(image_view->SetBytes(bytes));
    QVERIFY2(image_view->Facts().startsWith(facts), qPrintable(image_view->Facts()));
    QVERIFY2(image_view->Message().isEmpty() ||
                 image_view->Message().startsWith(QStringLiteral("无法读取图像：")),
             qPrintable(image_view->Message()));
    // Comparing the two with != demands exactly one of them: either there is no message and a
    // picture is shown, or there is a message and the canvas is empty. A blank view without an
    // explanation fails, and so does an error beside a picture.
    QVERIFY(image_view->Message().isEmpty() != Canvas()->PictureRect().isEmpty());
  }

  // A header that claims 3.6 GB of pixels over two rows of data: the picture is refused, or read
  // scaled down (where the missing rows then fail it), never decoded whole. That the size is
  // checked before any decoding shows best under a lower limit, below.
  void hugeImageIsReadScaledOrRefused() {
    QVERIFY(image_view->SetBytes(Bytes(fixtures::kHugePng)));
    QVERIFY2(image_view->Facts().startsWith(QStringLiteral("30000 × 30000 像素")),
             qPrintable(image_view->Facts()));
    const QString message = image_view->Message();
    // Which of the three outcomes comes up depends on how the format's reader copes with scaling
    // and with the missing rows, so each is accepted.
    QVERIFY2(message.isEmpty() || message.startsWith(QStringLiteral("图像过大")) ||
                 message.startsWith(QStringLiteral("无法读取图像")),
             qPrintable(message));
    // Holds for a refused picture too, whose rectangle is empty.
    QVERIFY(Canvas()->PictureRect().width() <= TImageView::kLargestReadSide);
  }

  // The limit is Qt's, whatever the application sets it to: at 1 MB, a picture of 1000 × 1000
  // (4 MB) is read scaled where its reader can, and refused before Qt decodes it where not
  // (were it decoded, Qt would refuse the allocation and the message would be a read error).
  void limitFollowsQtsAllocationLimit_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("png") << QByteArray("png") << true;
    QTest::newRow("jpeg") << QByteArray("jpeg") << true;
    QTest::newRow("bmp, which cannot be read scaled") << QByteArray("bmp") << false;
  }
  void limitFollowsQtsAllocationLimit() {
    QFETCH(QByteArray, format);
    QFETCH(bool, scaled);
    // Encoded before the limit is lowered, so that the limit bears on the view's reading and not
    // on making the sample.
    const QByteArray bytes =
        Encoded(Filled(QSize(1000, 1000), Qt::blue, QImage::Format_RGB32), format.constData());
    const int limit = QImageReader::allocationLimit();
    // The limit belongs to the whole process and is counted in megabytes. It is put back right
    // after SetBytes and before any check, because a failing check leaves the function at once and
    // would hand the low limit to the tests that follow.
    QImageReader::setAllocationLimit(1);
    const bool shown = image_view->SetBytes(bytes);
    QImageReader::setAllocationLimit(limit);
    QVERIFY(shown);
    if (!scaled) {
      QCOMPARE(image_view->Facts(), QStringLiteral("1000 × 1000 像素"));
      QCOMPARE(image_view->Message(), QStringLiteral("图像过大：1000 × 1000 像素，无法显示"));
      return;
    }
    QCOMPARE(image_view->Message(), QString());
    // Fitting to the window would shrink the picture further and hide the size it was read at.
    QTest::mouseClick(Button("ActualSize"), Qt::LeftButton);
    const QSize read = Canvas()->PictureRect().size();
    // At 4 bytes a pixel, 1 MB holds 1048576 / 4 = 262144 pixels, a square of 512 × 512. The
    // source is square, so the two sides must stay equal.
    QVERIFY2(read.width() <= 512 && read.height() == read.width(), qPrintable(image_view->Facts()));
    // The facts keep the real size and add the size read. One arg() call fills both places marked
    // %1.
    QCOMPARE(image_view->Facts(),
             QStringLiteral("1000 × 1000 像素，缩小读取为 %1 × %1").arg(read.width()));
  }

  void bytesThatAreNoImage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("Quorvane 把文字转成 Base64。");
    QTest::newRow("certificate") << Bytes(fixtures::kLeafPem);
    QTest::newRow("xml that is no svg") << QByteArray("<?xml version='1.0'?><note>hi</note>");
    QTest::newRow("gzip") << QByteArray::fromHex("1f8b0800000000000003030000000000000000");
  }
  void bytesThatAreNoImage() {
    QFETCH(QByteArray, bytes);
    // A real picture goes in first, so that there is something to clear. Bytes that are refused
    // must not leave the previous picture or its facts on show.
    QVERIFY(image_view->SetBytes(Encoded(Filled(QSize(4, 4), Qt::red), "png")));
    QVERIFY(!image_view->SetBytes(bytes));
    QCOMPARE(image_view->Facts(), QString());
    QVERIFY(Canvas()->PictureRect().isEmpty());
  }

  void fitsTheWindowOrShowsActualSize() {
    QVERIFY(image_view->SetBytes(Encoded(Filled(QSize(2000, 100), Qt::blue), "png")));
    QVERIFY(Button("FitToWindow")->isChecked());
    QCOMPARE(Button("FitToWindow")->text(), QStringLiteral("适合窗口"));
    QCOMPARE(Button("ActualSize")->text(), QStringLiteral("原始大小"));
    // The picture is 20 times as wide as it is high, so the width decides the scale: a viewport
    // 400 wide would show it 400 × 20.
    QCOMPARE(Canvas()->PictureRect().width(), Scroll()->viewport()->width());
    // The range of a scroll bar may settle only after layout events have run, so it is polled and
    // not read once.
    QTRY_COMPARE(Scroll()->horizontalScrollBar()->maximum(), 0);

    QTest::mouseClick(Button("ActualSize"), Qt::LeftButton);
    QVERIFY(!Button("FitToWindow")->isChecked());
    QCOMPARE(Canvas()->PictureRect().size(), QSize(2000, 100));
    // A scroll bar's maximum is the part of the content that doesn't fit: the picture's width less
    // the viewport's.
    QTRY_COMPARE(Scroll()->horizontalScrollBar()->maximum(), 2000 - Scroll()->viewport()->width());

    // The choice holds for the next picture, and goes back.
    QVERIFY(image_view->SetBytes(Encoded(Filled(QSize(100, 1000), Qt::blue), "png")));
    // A picture ten times as high as wide moves the test to the other axis. The full range shows
    // that actual size is still chosen after new bytes were set.
    QTRY_COMPARE(Scroll()->verticalScrollBar()->maximum(), 1000 - Scroll()->viewport()->height());
    QTest::mouseClick(Button("FitToWindow"), Qt::LeftButton);
    QCOMPARE(Canvas()->PictureRect().height(), Scroll()->viewport()->height());
    QTRY_COMPARE(Scroll()->verticalScrollBar()->maximum(), 0);
  }

  void smallPicturesAreNotBlownUp() {
    QVERIFY(image_view->SetBytes(Encoded(Filled(QSize(16, 16), Qt::blue), "png")));
    // Fit to window is the view's initial choice, and it only shrinks: a picture smaller than the
    // viewport keeps its own size.
    QCOMPARE(Canvas()->PictureRect().size(), QSize(16, 16));
  }

  void checkerboardShowsThroughTransparency() {
    QImage half(32, 16, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is encoded. The left 16 columns stay transparent and the right 16 become blue.
    QPainter(&half).fillRect(16, 0, 16, 16, Qt::blue);
    QVERIFY(image_view->SetBytes(Encoded(half, "png")));
    const QPoint origin = Canvas()->PictureRect().topLeft();
    // Squares of 8 pixels, light and lighter, where the picture is transparent.
    const QColor first(PixelAt(origin + QPoint(2, 2)));
    const QColor second(PixelAt(origin + QPoint(10, 2)));
    QVERIFY2(first != second, qPrintable(first.name()));
    // The point (2, 10) lies one square below the first and (10, 2) one square to its right. Both
    // are one step away, so they must share a shade in a checkerboard, where vertical stripes
    // would differ.
    QCOMPARE(QColor(PixelAt(origin + QPoint(2, 10))), second);
    // No saturation means a pure grey, so the background adds no tint that could be taken for part
    // of the picture.
    for (const QColor& square : {first, second})
      QVERIFY2(square.lightness() > 150 && square.saturation() == 0, qPrintable(square.name()));
    QCOMPARE(QColor(PixelAt(origin + QPoint(20, 4))), QColor(Qt::blue));
  }

  void certificateFieldsAreOpensslsFields_data() {
    QTest::addColumn<QByteArray>("pem");
    QTest::addColumn<fixtures::CertificateFields>("fields");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expired");
    QTest::newRow("CA") << Bytes(fixtures::kCaPem) << fixtures::kCaFields << "EC 256 位" << false;
    QTest::newRow("leaf") << Bytes(fixtures::kLeafPem) << fixtures::kLeafFields << "RSA 2048 位"
                          << false;
    QTest::newRow("expired") << Bytes(fixtures::kExpiredPem) << fixtures::kExpiredFields
                             << "EC 256 位" << true;
  }
  void certificateFieldsAreOpensslsFields() {
    QFETCH(QByteArray, pem);
    QFETCH(fixtures::CertificateFields, fields);
    QFETCH(QString, key);
    QFETCH(bool, expired);
    TCertificateView view;
    // The certificate view returns how many certificates it found, where the image view returns a
    // bool.
    QCOMPARE(view.SetBytes(pem), 1);
    QCOMPARE(view.Facts(), QStringLiteral("共 1 个证书"));
    const QString text = view.Text();
    QVERIFY2(text.startsWith(QStringLiteral("共 1 个证书")), qPrintable(text));
    QCOMPARE(FieldValue(text, QStringLiteral("使用者")), Text(fields.subject));
    // The issuer is compared by its beginning because the view adds a mark after it when the
    // certificate is self-signed, as selfSignedIsSaid checks.
    QVERIFY(FieldValue(text, QStringLiteral("颁发者")).startsWith(Text(fields.issuer)));
    QVERIFY(FieldValue(text, QStringLiteral("有效期自")).startsWith(ViewTime(fields.not_before)));
    // Compared whole, so the mark for an expired certificate must be there in the expired row and
    // absent from the other two.
    QCOMPARE(FieldValue(text, QStringLiteral("有效期至")),
             ViewTime(fields.not_after) + (expired ? QStringLiteral("（已过期）") : QString()));
    QCOMPARE(FieldValue(text, QStringLiteral("序列号")), ColonSerial(fields.serial));
    QCOMPARE(FieldValue(text, QStringLiteral("备用名称")), Text(fields.alternative_names));
    QCOMPARE(FieldValue(text, QStringLiteral("公钥")), key);
    QCOMPARE(FieldValue(text, QStringLiteral("SHA-256 指纹")), Text(fields.sha256));
    QCOMPARE(FieldValue(text, QStringLiteral("SHA-1 指纹")), Text(fields.sha1));
  }

  void selfSignedIsSaid() {
    TCertificateView view;
    view.SetBytes(Bytes(fixtures::kCaPem));
    QVERIFY(
        FieldValue(view.Text(), QStringLiteral("颁发者")).endsWith(QStringLiteral("（自签名）")));
    // The same view is filled again, so this also checks that the text of the CA certificate, with
    // its self-signed mark, has been replaced.
    view.SetBytes(Bytes(fixtures::kLeafPem));
    QVERIFY(!view.Text().contains(QStringLiteral("自签名")));
  }

  void namesAreShownAsTextNotMarkup() {
    TCertificateView view;
    QCOMPARE(view.SetBytes(Bytes(fixtures::kMarkupPem)), 1);
    // The tags and the ampersand must come back as typed. Had the name been read as rich text, the
    // tags would have turned into formatting and vanished from the text.
    QVERIFY2(view.Text().contains(QStringLiteral("O = <i>Quorvane & co, CN = <b>markup.example")),
             qPrintable(view.Text()));
  }

  // OpenSSL takes a certificate whose key it cannot decode, and Qt 6.4's publicKey() then crashes
  // on the missing key: the view reads the key on its own.
  void certificateWithAKeyNoOneReads() {
    QByteArray der = DerOf(fixtures::kCaPem);
    const QByteArray p256 = QByteArray::fromHex("06082a8648ce3d030107");
    // If the fixture lacked these bytes, the replacement would change nothing and the test would
    // pass or fail on an ordinary key.
    QVERIFY(der.contains(p256));
    // Only the last byte changes, from 07 to 7f. The length stays the same, so the DER lengths
    // around it still hold and the certificate can be parsed, though its key's curve is no longer
    // one that is known.
    der.replace(p256, QByteArray::fromHex("06082a8648ce3d03017f"));
    TCertificateView view;
    QCOMPARE(view.SetBytes(der), 1);
    QCOMPARE(FieldValue(view.Text(), QStringLiteral("公钥")), QStringLiteral("类型无法识别"));
  }

  void chainOfTwoInEveryForm_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PEM") << Bytes(fixtures::kLeafPem) + Bytes(fixtures::kCaPem);
    QByteArray crlf = Bytes(fixtures::kLeafPem) + "\n" + Bytes(fixtures::kCaPem);
    // The text before, the blank line between the two blocks and the words after them all have to
    // be skipped. replace() changes `crlf` in place, which is why it is a variable of its own.
    QTest::newRow("PEM, CRLF and text around")
        << "Leaf and CA:\r\n" + crlf.replace("\n", "\r\n") + "(end)";
    // Nothing separates the two, so the end of the first has to be found from the length that its
    // DER states.
    QTest::newRow("DER end to end") << DerOf(fixtures::kLeafPem) + DerOf(fixtures::kCaPem);
    QTest::newRow("PKCS#7 DER") << Bytes(fixtures::kChainP7bDer);
    QTest::newRow("PKCS#7 PEM") << Bytes(fixtures::kChainP7bPem);
  }
  void chainOfTwoInEveryForm() {
    QFETCH(QByteArray, bytes);
    TCertificateView view;
    QCOMPARE(view.SetBytes(bytes), 2);
    QCOMPARE(view.Facts(), QStringLiteral("共 2 个证书"));
    const QString text = view.Text();
    const qsizetype leaf = text.indexOf(QStringLiteral("证书 1：leaf.example"));
    const qsizetype ca = text.indexOf(QStringLiteral("证书 2：Quorvane Test CA"));
    // Both headings must be there with the leaf first, numbered from 1. Every form in the table is
    // held to this same order.
    QVERIFY2(leaf >= 0 && ca > leaf, qPrintable(text));
  }

  void singleDerCertificate() {
    TCertificateView view;
    QCOMPARE(view.SetBytes(Bytes(fixtures::kLeafDer)), 1);
    QCOMPARE(FieldValue(view.Text(), QStringLiteral("SHA-256 指纹")),
             Text(fixtures::kLeafFields.sha256));
  }

  void systemBundleIsReadWhole() {
    QFile bundle(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // The bundle belongs to the system, so a machine without it skips the test and doesn't fail
    // it.
    if (!bundle.open(QIODevice::ReadOnly)) QSKIP("no system certificate bundle (ca-certificates)");
    const QByteArray bytes = bundle.readAll();
    // Counts the opening markers in the raw bytes, which gives an expected number that doesn't
    // depend on the view. One certificate skipped or split would make the two differ.
    const int count = static_cast<int>(bytes.count("-----BEGIN CERTIFICATE-----"));
    TCertificateView view;
    QCOMPARE(view.SetBytes(bytes), count);
    QCOMPARE(view.Facts(), QStringLiteral("共 %1 个证书").arg(count));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("CertificateSummary"))->text(), view.Facts());
  }

  void keysShowKindAndSizeOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("facts");
    // The PEM of the key that must not show, kept apart from the input because that may be DER. In
    // the row with a certificate it holds the key alone, since the certificate's own details are
    // meant to be shown.
    QTest::addColumn<QByteArray>("pem");
    const QByteArray ec = Bytes(fixtures::kEcPrivateKeyPem);
    QTest::newRow("EC, PKCS#8") << ec << "私钥：EC 256 位" << ec;
    QTest::newRow("RSA, traditional") << Bytes(fixtures::kRsaPrivateKeyPem) << "私钥：RSA 1024 位"
                                      << Bytes(fixtures::kRsaPrivateKeyPem);
    QTest::newRow("encrypted") << Bytes(fixtures::kEncryptedKeyPem) << "私钥：已加密，未读取"
                               << Bytes(fixtures::kEncryptedKeyPem);
    QTest::newRow("EC public key") << Bytes(fixtures::kEcPublicKeyPem) << "公钥：EC 256 位"
                                   << Bytes(fixtures::kEcPublicKeyPem);
    QTest::newRow("EC, PKCS#8 DER") << DerOf(fixtures::kEcPrivateKeyPem) << "私钥：EC 256 位" << ec;
    QTest::newRow("certificate and its key")
        << Bytes(fixtures::kCaPem) + ec << "共 1 个证书，私钥：EC 256 位" << ec;
    QTest::newRow("two keys") << ec + Bytes(fixtures::kRsaPrivateKeyPem) << "2 个密钥"
                              << ec + Bytes(fixtures::kRsaPrivateKeyPem);
  }
  void keysShowKindAndSizeOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, facts);
    QFETCH(QByteArray, pem);
    TCertificateView view;
    view.SetBytes(bytes);
    QCOMPARE(view.Facts(), facts);
    const QString text = view.Text();
    // No line of the key's Base64, nor its hex, shows anywhere.
    for (const QByteArray& line : pem.split('\n')) {
      // The marker lines are no key data, and a very short line could match by chance. The guard
      // also drops the empty piece that split() leaves after a final newline: every text contains
      // an empty string, so it would fail the check.
      if (line.size() < 16 || line.startsWith("-----")) continue;
      QVERIFY2(!text.contains(QString::fromLatin1(line.left(16))), line.constData());
      // A full PEM line of 64 characters is made of whole groups of four, so it decodes on its
      // own. With colons each byte takes three characters, so 24 of them cover the first 8 bytes.
      // The search ignores case because hex may be printed either way.
      const QString hex = QString::fromLatin1(QByteArray::fromBase64(line).toHex(':').left(24));
      QVERIFY2(!text.contains(hex, Qt::CaseInsensitive), qPrintable(hex));
    }
  }

  void bytesWithNoCertificate_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The opening marker has no closing one and the line after it isn't Base64, so the marker
    // alone must not count as a certificate.
    QTest::newRow("text") << QByteArray("-----BEGIN CERTIFICATE-----\nnot base64\n");
    QTest::newRow("PEM of garbage")
        << QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    const QByteArray p7b = Bytes(fixtures::kChainP7bDer);
    QTest::newRow("PKCS#7 cut in half") << p7b.first(p7b.size() / 2);
    QTest::newRow("PKCS#7 header only") << p7b.first(40);
    // With a single byte missing, the outer length claims one more byte than there is, so a reader
    // has to compare it with the bytes at hand.
    QTest::newRow("DER cut") << Bytes(fixtures::kLeafDer).chopped(1);
    // 84 announces a length in four bytes, here ffffffff, or 4294967295. Added to an offset in 32
    // bits it would wrap round to a small number and seem to fit.
    QTest::newRow("lengths that overflow") << QByteArray::fromHex("3084ffffffff0684ffffffff");
    QTest::newRow("gif") << Bytes(fixtures::kAnimatedGif);
  }
  void bytesWithNoCertificate() {
    QFETCH(QByteArray, bytes);
    TCertificateView view;
    QCOMPARE(view.SetBytes(bytes), 0);
    QCOMPARE(view.Facts(), QString());
    // Facts() stays empty, but the label must still tell the user that nothing was found. Here the
    // two differ, where systemBundleIsReadWhole expects them to be equal.
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("CertificateSummary"))->text(),
             QStringLiteral("没有找到证书或密钥"));
  }
};

// Creates the program's own Application, where QTEST_MAIN would make a plain QApplication. It
// comes before the test object because widgets need an application to exist.
int main(int argc, char** argv) {
  Application application(argc, argv);
  ViewerViewsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "viewer_views_test.moc"
