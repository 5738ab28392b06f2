/*
 * Keeps one picture at a time and paints it centred over a checkerboard. Each Show call goes
 * through Clear, then stores its source and passes the size to SetPictureSize, which sets the
 * canvas's least size and asks for a repaint. Painting works out the target rectangle afresh from
 * that size, the canvas's size and the actual-size flag.
 */
#include "ImageCanvas.h"

#include <QMovie>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace {

// Squares of 8 pixels in two light greys, as image editors show transparency.
const QPixmap& Checkerboard() {
  static const QPixmap tile = [] {
    constexpr int kSquare = 8;
    QPixmap pixmap(2 * kSquare, 2 * kSquare);
    pixmap.fill(QColor(0xff, 0xff, 0xff));
    QPainter painter(&pixmap);
    const QColor dark(0xcc, 0xcc, 0xcc);
    painter.fillRect(0, 0, kSquare, kSquare, dark);
    painter.fillRect(kSquare, kSquare, kSquare, kSquare, dark);
    return pixmap;
  }();
  return tile;
}

}  // namespace

TImageCanvas::TImageCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ImageCanvas"));
}

void TImageCanvas::ShowImage(const QImage& image) {
  Clear();
  image_ = image;
  SetPictureSize(image.size());
}

void TImageCanvas::ShowMovie(QMovie* movie, QSize size) {
  Clear();
  movie_ = movie;
  connect(movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
  SetPictureSize(size);
}

void TImageCanvas::ShowSvg(QSvgRenderer* svg, QSize size) {
  Clear();
  svg_ = svg;
  // SVG's own animations (SMIL) tick through the renderer.
  connect(svg, &QSvgRenderer::repaintNeeded, this, qOverload<>(&QWidget::update));
  SetPictureSize(size);
}

void TImageCanvas::Clear() {
  // The movie and renderer outlive this call, so their signals are cut here; otherwise a replaced
  // source would go on repainting the canvas. The pointers are null if the owner has already
  // deleted them.
  if (movie_) disconnect(movie_, nullptr, this, nullptr);
  if (svg_) disconnect(svg_, nullptr, this, nullptr);
  movie_ = nullptr;
  svg_ = nullptr;
  image_ = QImage();
  scaled_ = QPixmap();
  SetPictureSize(QSize());
}

void TImageCanvas::SetActualSize(bool actual) {
  actual_ = actual;
  // The picture is unchanged, but its least size depends on the flag just set.
  SetPictureSize(size_);
}

void TImageCanvas::SetPictureSize(QSize size) {
  size_ = size;
  // At its own size the picture sets the least size, which the scroll area honours with scroll
  // bars; fitted, the canvas takes whatever room the scroll area has.
  setMinimumSize(actual_ && size.isValid() ? size.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
                                           : QSize(0, 0));
  updateGeometry();
  update();
}

QRect TImageCanvas::PictureRect() const {
  if (size_.isEmpty()) return {};
  QSize shown = size_;
  // Only shrinks: a 400 × 300 picture in a 200 × 200 canvas becomes 200 × 150, placed at (0, 25).
  // The floor of one pixel keeps a very thin picture from vanishing.
  if (!actual_ && (shown.width() > width() || shown.height() > height()))
    shown = shown.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  return QRect(QPoint(std::max(0, (width() - shown.width()) / 2),
                      std::max(0, (height() - shown.height()) / 2)),
               shown);
}

void TImageCanvas::paintEvent(QPaintEvent* event) {
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  // Ties the squares to the picture's corner, so they move with it when it is recentred.
  painter.setBrushOrigin(target.topLeft());
  painter.fillRect(target, QBrush(Checkerboard()));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (svg_) {
    painter.setRenderHint(QPainter::Antialiasing);
    svg_->render(&painter, QRectF(target));
  } else if (movie_) {
    painter.drawImage(target, movie_->currentImage());
  } else {
    DrawImage(painter, target);
  }
}

void TImageCanvas::DrawImage(QPainter& painter, const QRect& target) {
  if (image_.isNull()) return;
  if (target.size() == image_.size()) {
    painter.drawImage(target.topLeft(), image_);
    return;
  }
  // Size alone can tell whether the copy is current, because Clear drops it whenever the picture
  // changes.
  if (scaled_.size() != target.size()) {
    scaled_ = QPixmap::fromImage(
        image_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  painter.drawPixmap(target.topLeft(), scaled_);
}
