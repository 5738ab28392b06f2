// The viewer's "文本" tab: the bytes read as text in an encoding of the menu's, with a list to try
// the others. A choice there is the main window's choice too, as the encoding hint's click is.
#pragma once

#include <QByteArray>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TChoices;

class TTextView : public QWidget {
  Q_OBJECT

 public:
  TTextView(const TChoices& choices, QWidget* parent = nullptr);
  void SetBytes(const QByteArray& bytes);
  // The text shown, for tests.
  QString Text() const;

 private:
  void ShowInChosenEncoding();

  const TChoices& choices_;
  QByteArray bytes_;
  QComboBox* encodings_;
  QLabel* note_;
  QPlainTextEdit* text_;
};
