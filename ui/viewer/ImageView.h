// TImageView, the viewer's "图像" tab: decoded bytes as a picture. Every format Qt's image readers
// take (PNG, JPEG, GIF, BMP, ICO…, and with qt6-image-formats-plugins WebP, TIFF, ICNS, TGA…);
// SVG, drawn by Qt SVG at the size shown, without what it links to outside itself (SafeSvg.h);
// animations (GIF, WebP) played by QMovie. "适合窗口" shrinks a large picture into the window,
// "原始大小" shows it pixel for pixel with scroll bars; a checkerboard shows through transparency.
//
// The bytes come from anywhere, so no picture is decoded whole past Qt's allocation limit
// (QImageReader::allocationLimit(), in MB): its size is read from its header first, and a picture
// that would take more than the limit at four bytes a pixel is read scaled down into
// kLargestReadSide × kLargestReadSide where its format can do that (JPEG, PNG, WebP…) and refused
// with a message where it cannot. A picture Qt cannot read shows Qt's reason instead.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QBuffer;
class QImageReader;
class QLabel;
class QMovie;
class QScrollArea;
class QSvgRenderer;
class QToolButton;
class TImageCanvas;

class TImageView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLargestReadSide = 4096;

  explicit TImageView(QWidget* parent = nullptr);
  ~TImageView() override;

  // Shows the picture in `bytes`. False when none of Qt's readers recognises a picture in them;
  // a picture recognised but not shown (too large, corrupt) counts, with a message saying why.
  bool SetBytes(const QByteArray& bytes);
  // "6000 × 4000 像素", and "，12 帧" for an animation; empty when no picture is shown.
  QString Facts() const;
  // What is shown instead of a picture; empty when a picture is shown.
  QString Message() const;

 private:
  void Clear();
  bool ShowRaster(QImageReader& reader, const QByteArray& bytes);
  void ShowMovie(const QByteArray& bytes, const QByteArray& format, QSize read_size);
  bool ShowSvg(const QByteArray& bytes);
  void ShowMessage(const QString& message);
  void SetActualSize(bool actual);
  // Sizes the canvas to the scroll area again after the picture or the choice of size changed.
  void FitCanvas();

  QToolButton* fit_;
  QToolButton* actual_;
  QScrollArea* scroll_;
  TImageCanvas* canvas_;
  QLabel* message_;
  std::unique_ptr<QBuffer> movie_bytes_;
  std::unique_ptr<QMovie> movie_;
  std::unique_ptr<QSvgRenderer> svg_;
  // The picture's own size, as shown (EXIF rotations applied), and the size it was read at when
  // it was too large to read whole.
  QSize size_;
  QSize read_size_;
  int frames_ = 0;
};
