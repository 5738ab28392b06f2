// The viewer's "文本" tab: the bytes read as text in an encoding of the menu's, with a list to try
// the others. A choice there is the main window's choice too, as the encoding hint's click is.
#pragma once

#include <QByteArray>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TChoices;

class TTextView : public QWidget {
  Q_OBJECT

 public:
  TTextView(const TChoices& choices, QWidget* parent = nullptr);
  void SetBytes(const QByteArray& bytes);
  // Whether the bytes read as text, in the chosen encoding or in one they are likely in.
  bool ReadsAsText() const;
  // The text shown, for tests.
  QString Text() const;

 private:
  void ShowInChosenEncoding();
  // The entry of the encoding the bytes are likely in when the chosen one misreads them.
  QAction* LikelyEntry() const;

  const TChoices& choices_;
  QByteArray bytes_;
  QComboBox* encodings_;
  QLabel* note_;
  // "这段文字像是「UTF-8」编码：点击改用", as the main window's hint after 解密.
  QLabel* hint_;
  QPlainTextEdit* text_;
};
