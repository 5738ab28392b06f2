#include "TextView.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Choices.h"
#include "CodecViews.h"
#include "NumberText.h"

namespace {

// A text view lays out every line it holds: beyond this many bytes only the start is shown, and
// the whole stays a click away through "另存为…".
constexpr qsizetype kShownBytes = 1024 * 1024;

}  // namespace

TTextView::TTextView(const TChoices& choices, QWidget* parent)
    : QWidget(parent),
      choices_(choices),
      encodings_(new QComboBox(this)),
      note_(new QLabel(this)),
      text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("TextView"));
  setAccessibleName(QStringLiteral("文本"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  for (QAction* entry : choices_.EncodingActions())
    encodings_->addItem(entry->text());
  encodings_->setAccessibleName(QStringLiteral("文本编码"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("文本编码："), this));
  top->addWidget(encodings_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note_);
  layout->addWidget(text_, 1);
  note_->hide();
  connect(encodings_, &QComboBox::activated, this, [this](int index) {
    choices_.EncodingActions().at(index)->trigger();
    ShowInChosenEncoding();
  });
  // A choice made in the main window's menu shows here too.
  connect(&choices_, &TChoices::Changed, this, &TTextView::ShowInChosenEncoding);
}

void TTextView::SetBytes(const QByteArray& bytes) {
  bytes_ = bytes;
  ShowInChosenEncoding();
}

QString TTextView::Text() const {
  return text_->toPlainText();
}

void TTextView::ShowInChosenEncoding() {
  const QList<QAction*> entries = choices_.EncodingActions();
  for (int i = 0; i < entries.size(); ++i) {
    if (entries[i]->isChecked()) encodings_->setCurrentIndex(i);
  }
  const QByteArray shown = bytes_.left(kShownBytes);
  note_->setVisible(shown.size() < bytes_.size());
  note_->setText(QStringLiteral("只显示前 %1 字节").arg(GroupedDigits(shown.size())));
  text_->setPlainText(QtView(choices_.Encoding().BytesToText(CodecBytes(shown))).toString());
}
