// TViewer, the window that shows what decoded bytes are: a line of facts (type, MIME name, size)
// above a tab for each view that applies:
//  - "图像" (ImageView.h): every image format Qt reads, SVG, animations;
//  - "十六进制" (HexView.h): every byte, at any size;
//  - "文本" (TextView.h): the bytes as text in an encoding of the menu's;
//  - "证书" (CertificateView.h): the X.509 certificates they hold.
// Compressed bytes (gzip, zlib, raw deflate) offer "解压", whose result the views then show, with
// "返回" back; bytes that are Base64 text again offer "再次解密". The main window's "另存为…",
// "复制为图像" and "复制为 data: URI" are at hand as buttons.
//
// There is one viewer, opened by "查看解密结果…" or a click on the status bar's not-text hint;
// opening it again shows the current bytes. It is not modal and changes nothing in the main window
// but the text encoding, when the text tab chooses another. Long work (inflation) goes through the
// main window's command runner, with its progress and cancel.
#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <vector>

#include "base64_wrappers.h"

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class TCertificateView;
class TChoices;
class TCommandRunner;
class THexView;
class TImageView;
class TTextView;

class TViewer : public QWidget {
  Q_OBJECT

 public:
  // `actions` are the main window's save and copy commands, shown as buttons.
  TViewer(QWidget* window, const TChoices& choices, TCommandRunner& runner,
          const QList<QAction*>& actions);
  ~TViewer() override;

  // Shows the bytes 解密 gives for the lower memo, with what was read around them.
  void ShowBytes(const QByteArray& bytes, const codec::Base64Wrappers& wrappers);

  // What the facts line says, the titles of the tabs shown and of the one in front, for tests.
  QString Facts() const;
  QStringList TabTitles() const;
  QString CurrentTab() const;

 private:
  // Shows `bytes` in every view that applies: the decoded bytes, or what came of them.
  void Show(const QByteArray& bytes);
  void Inflate();
  void DecodeAgain();
  void Back();

  const TChoices& choices_;
  TCommandRunner& runner_;
  codec::Base64Wrappers wrappers_;
  // The bytes shown, and those they came from by "解压" or "再次解密", for "返回".
  QByteArray shown_;
  std::vector<QByteArray> earlier_;
  QLabel* facts_;
  QTabWidget* tabs_;
  TImageView* image_;
  THexView* hex_;
  TTextView* text_;
  TCertificateView* certificates_;
  QPushButton* inflate_;
  QPushButton* decode_again_;
  QPushButton* back_;
};
