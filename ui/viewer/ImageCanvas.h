// The image view's drawing surface: one picture (a still image, a movie's current frame, or an SVG
// drawn at whatever size it is shown) over a checkerboard that shows where it is transparent.
// Fitted to the window, a picture larger than the canvas is shrunk to fit and a smaller one keeps
// its size, so an icon is not blown up into a blur; at its own size the canvas asks the scroll
// area around it for the picture's whole size.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QMovie;
class QSvgRenderer;

class TImageCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TImageCanvas(QWidget* parent = nullptr);

  void ShowImage(const QImage& image);
  // The movie and the renderer stay the caller's; the canvas repaints when they change.
  void ShowMovie(QMovie* movie, QSize size);
  void ShowSvg(QSvgRenderer* svg, QSize size);
  void Clear();

  void SetActualSize(bool actual);
  // Where the picture is drawn, in the canvas's coordinates.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetPictureSize(QSize size);
  void DrawImage(QPainter& painter, const QRect& target);

  QImage image_;
  QPointer<QMovie> movie_;
  QPointer<QSvgRenderer> svg_;
  QSize size_;
  bool actual_ = false;
  // The image at the size last drawn: smooth scaling of a large image on every paint would make
  // scrolling and resizing crawl.
  QPixmap scaled_;
};
