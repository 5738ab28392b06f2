/*
 * Shows the start of the bytes as text in the encoding chosen in TChoices, which stays the one
 * place the choice is kept. The list, the hint's link and the main window's menu all change it by
 * triggering a menu action, and its Changed signal brings the view up to date. New bytes and new
 * choices alike go through ShowInChosenEncoding, which redraws list, note, hint and text together.
 */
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
#include "encoding_guess.h"
#include "utf8.h"

namespace {

// A text view lays out every line it holds: beyond this many bytes only the start is shown, and
// the whole stays a click away through "另存为…".
constexpr qsizetype kShownBytes = 1024 * 1024;

// The first `count` bytes of `bytes`, less a UTF-8 sequence the cut may fall inside, so that
// UTF-8 bytes stay well-formed however they are cut.
QByteArray WholeCharacters(const QByteArray& bytes, qsizetype count) {
  if (bytes.size() <= count) return bytes;
  // Steps back over at most three continuation bytes, the most a UTF-8 sequence has, then drops
  // the lead byte before them. With E4 B8 | AD cut at the bar, B8 is stepped over and E4 dropped.
  // A character that ends exactly at the cut goes too, which leaves the rest well-formed.
  qsizetype end = count;
  for (int back = 0;
       back < 3 && end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80; ++back)
    --end;
  if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) --end;
  return bytes.left(end);
}

}  // namespace

TTextView::TTextView(const TChoices& choices, QWidget* parent)
    : QWidget(parent),
      choices_(choices),
      encodings_(new QComboBox(this)),
      note_(new QLabel(this)),
      hint_(new QLabel(this)),
      text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("TextView"));
  setAccessibleName(QStringLiteral("文本"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The list keeps the order of EncodingActions(), so an index in one is an index in the other;
  // the handlers below rely on it.
  for (QAction* entry : choices_.EncodingActions())
    encodings_->addItem(entry->text());
  encodings_->setAccessibleName(QStringLiteral("文本编码"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("文本编码："), this));
  top->addWidget(encodings_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note_);
  layout->addWidget(hint_);
  layout->addWidget(text_, 1);
  note_->hide();
  hint_->hide();
  hint_->setObjectName(QStringLiteral("LikelyEncodingHint"));
  hint_->setTextFormat(Qt::RichText);
  // The likely entry is looked up again at the click, so it fits the bytes and choice of that
  // moment.
  connect(hint_, &QLabel::linkActivated, this, [this] {
    if (QAction* entry = LikelyEntry()) entry->trigger();
  });
  // `activated` comes only from the user, not from setCurrentIndex, so setting the list from the
  // menu's choice does not trigger the action again.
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

bool TTextView::ReadsAsText() const {
  const codec::ByteSample sample = SampleOf(bytes_);
  return choices_.Encoding().ReadsAsText(sample.head, sample.Whole()) || LikelyEntry() != nullptr;
}

QAction* TTextView::LikelyEntry() const {
  // A character cut in half at the limit would make good UTF-8 look malformed and lose the hint.
  const QByteArray shown = WholeCharacters(bytes_, kShownBytes);
  const auto likely = codec::LikelyEncoding(
      SampleOf(bytes_), codec::IsUtf8BeyondAscii(CodecBytes(shown)), choices_.Encoding());
  return likely ? choices_.EncodingEntry(*likely) : nullptr;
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
  // Exactly 1,048,576 bytes show without the note; one more brings it up.
  note_->setVisible(shown.size() < bytes_.size());
  note_->setText(QStringLiteral("只显示前 %1 字节").arg(GroupedDigits(shown.size())));
  QAction* likely = LikelyEntry();
  hint_->setVisible(likely != nullptr);
  if (likely != nullptr) {
    hint_->setText(
        QStringLiteral("这段文字像是「%1」编码：<a href=\"#\">点击改用</a>").arg(likely->text()));
  }
  text_->setPlainText(QtView(choices_.Encoding().BytesToText(CodecBytes(shown))).toString());
}
