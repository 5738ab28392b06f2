#include "ImageView.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ImageCanvas.h"
#include "SafeSvg.h"

namespace {

// Four bytes a pixel, as a decoded ARGB picture takes.
constexpr qint64 kBytesPerPixel = 4;

// Qt's allocation limit in bytes; 0 when the application lifted it.
qint64 AllocationLimit() {
  return qint64{QImageReader::allocationLimit()} << 20;
}

bool TooLargeToReadWhole(QSize size) {
  const qint64 limit = AllocationLimit();
  return limit > 0 && qint64{size.width()} * size.height() * kBytesPerPixel > limit;
}

// The largest size of the picture's shape within the square and within the allocation limit.
QSize ReadSizeFor(QSize size) {
  const int side = TImageView::kLargestReadSide;
  QSize fit = size;
  if (fit.width() > side || fit.height() > side) fit = fit.scaled(side, side, Qt::KeepAspectRatio);
  const double most_pixels = static_cast<double>(AllocationLimit() / kBytesPerPixel);
  const double pixels = static_cast<double>(fit.width()) * fit.height();
  if (pixels > most_pixels) {
    const double factor = std::sqrt(most_pixels / pixels);
    fit = QSize(static_cast<int>(fit.width() * factor), static_cast<int>(fit.height() * factor));
  }
  return fit.expandedTo(QSize(1, 1));
}

// Reads the picture at `size`, or smaller. A reader may decode at a larger size and scale the
// rest (JPEG decodes at 1/1, 1/2, 1/4 or 1/8 of the picture), and Qt refuses that larger image
// past its limit; asking for less makes the reader decode at a smaller fraction. Sets `size` to
// the size read; a null image, no size and Qt's reason when every size fails.
QImage ReadScaled(const QByteArray& bytes, const QByteArray& format, QSize& size, QString& error) {
  // Each half the last: JPEG, the one reader that decodes at a fraction, goes down to an eighth.
  constexpr int kTries = 4;
  for (int attempt = 0; attempt < kTries && !size.isEmpty(); ++attempt) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (!image.isNull()) {
      size = image.size();
      return image;
    }
    error = reader.errorString();
    size /= 2;
  }
  size = QSize();
  return {};
}

QImage ReadWhole(QImageReader& reader, QString& error) {
  const QImage image = reader.read();
  error = reader.errorString();
  return image;
}

// The size as shown: a JPEG's EXIF orientation may turn it by a quarter.
QSize OrientedSize(QImageReader& reader) {
  const QSize size = reader.size();
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
             ? size.transposed()
             : size;
}

QString PixelsText(QSize size) {
  return QStringLiteral("%1 × %2 像素").arg(size.width()).arg(size.height());
}

}  // namespace

TImageView::TImageView(QWidget* parent)
    : QWidget(parent),
      fit_(new QToolButton(this)),
      actual_(new QToolButton(this)),
      scroll_(new QScrollArea(this)),
      canvas_(new TImageCanvas),
      message_(new QLabel(this)) {
  setObjectName(QStringLiteral("ImageView"));
  setAccessibleName(QStringLiteral("图像"));
  fit_->setObjectName(QStringLiteral("FitToWindow"));
  fit_->setText(QStringLiteral("适合窗口"));
  actual_->setObjectName(QStringLiteral("ActualSize"));
  actual_->setText(QStringLiteral("原始大小"));
  for (QToolButton* button : {fit_, actual_}) {
    button->setCheckable(true);
    button->setAutoExclusive(true);
  }
  fit_->setChecked(true);
  scroll_->setWidget(canvas_);
  scroll_->setWidgetResizable(true);
  message_->setObjectName(QStringLiteral("ImageMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fit_);
  buttons->addWidget(actual_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addWidget(scroll_, 1);
  layout->addWidget(message_, 1);
  connect(actual_, &QToolButton::toggled, this, &TImageView::SetActualSize);
}

TImageView::~TImageView() = default;

bool TImageView::SetBytes(const QByteArray& bytes) {
  Clear();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format == "svg") return ShowSvg(bytes);
  // Qt's SVG reader takes any gzip stream for compressed SVG, and would draw it with the links
  // that SafeSvg removes; the viewer's "解压" shows the SVG inside instead.
  if (format.isEmpty() || format == "svgz") return false;
  return ShowRaster(reader, bytes);
}

QString TImageView::Facts() const {
  if (!size_.isValid()) return {};
  QString facts = PixelsText(size_);
  if (frames_ > 1) facts += QStringLiteral("，%1 帧").arg(frames_);
  if (read_size_.isValid())
    facts +=
        QStringLiteral("，缩小读取为 %1 × %2").arg(read_size_.width()).arg(read_size_.height());
  return facts;
}

QString TImageView::Message() const {
  return message_->text();
}

void TImageView::Clear() {
  canvas_->Clear();
  movie_.reset();
  movie_bytes_.reset();
  svg_.reset();
  size_ = QSize();
  read_size_ = QSize();
  frames_ = 0;
  message_->clear();
  message_->hide();
  scroll_->show();
}

bool TImageView::ShowRaster(QImageReader& reader, const QByteArray& bytes) {
  reader.setAutoTransform(true);
  size_ = OrientedSize(reader);
  const QSize stored = reader.size();
  if (stored.isValid() && TooLargeToReadWhole(stored)) {
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
      ShowMessage(QStringLiteral("图像过大：%1 × %2 像素，无法显示")
                      .arg(size_.width())
                      .arg(size_.height()));
      return true;
    }
    read_size_ = ReadSizeFor(stored);
  }
  if (reader.supportsAnimation() && reader.imageCount() > 1) {
    frames_ = reader.imageCount();
    ShowMovie(bytes, reader.format(), read_size_);
    return true;
  }
  QString error;
  const QImage image = read_size_.isValid() ? ReadScaled(bytes, reader.format(), read_size_, error)
                                            : ReadWhole(reader, error);
  if (image.isNull()) {
    ShowMessage(QStringLiteral("无法读取图像：%1").arg(error));
    return true;
  }
  // Some readers learn the size only by reading.
  if (!size_.isValid()) size_ = image.size();
  canvas_->ShowImage(image);
  FitCanvas();
  return true;
}

void TImageView::ShowMovie(const QByteArray& bytes, const QByteArray& format, QSize read_size) {
  // The movie reads its frames as it plays, from a buffer of its own over the shared bytes.
  movie_bytes_ = std::make_unique<QBuffer>();
  movie_bytes_->setData(bytes);
  movie_bytes_->open(QIODevice::ReadOnly);
  movie_ = std::make_unique<QMovie>(movie_bytes_.get(), format);
  if (read_size.isValid()) movie_->setScaledSize(read_size);
  canvas_->ShowMovie(movie_.get(), read_size.isValid() ? read_size : size_);
  FitCanvas();
  movie_->start();
}

bool TImageView::ShowSvg(const QByteArray& bytes) {
  const TSafeSvg safe = WithoutOutsideLinks(bytes);
  svg_ = std::make_unique<QSvgRenderer>(safe.svg);
  if (!svg_->isValid()) {
    svg_.reset();
    return false;
  }
  size_ = svg_->defaultSize();
  // A drawing that gives no size of its own is shown at a size a window holds.
  if (size_.isEmpty()) size_ = QSize(256, 256);
  canvas_->ShowSvg(svg_.get(), size_);
  FitCanvas();
  return true;
}

void TImageView::ShowMessage(const QString& message) {
  canvas_->Clear();
  scroll_->hide();
  message_->setText(message);
  message_->show();
}

void TImageView::SetActualSize(bool actual) {
  canvas_->SetActualSize(actual);
  FitCanvas();
}

void TImageView::FitCanvas() {
  // The scroll area lays its widget out again when the widget is resized, not when only its
  // least size changed.
  canvas_->resize(scroll_->viewport()->size().expandedTo(canvas_->minimumSize()));
}
