/*
 * Shows one byte string at a time in a set of views made once and reused, and lets the user step
 * from it to what it unpacks to. Every change goes through Show, which fills the views, picks the
 * tabs and decides which buttons apply. Inflate and DecodeAgain push the current bytes on
 * `earlier_` before calling Show, and Back pops them first, because Show reads that stack to
 * decide on the wrappers and on "返回". ShowBytes starts over with an empty stack.
 */
#include "Viewer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "CertificateView.h"
#include "Choices.h"
#include "CodecViews.h"
#include "CommandRunner.h"
#include "ContentType.h"
#include "HexView.h"
#include "ImageView.h"
#include "TextView.h"
#include "Unit1.h"
#include "base64.h"
#include "byte_sample.h"
#include "inflate.h"
#include "nested_base64.h"
#include "utf8.h"

namespace {

QByteArray ToQt(const codec::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

}  // namespace

TViewer::TViewer(QWidget* window, const TChoices& choices, TCommandRunner& runner,
                 const QList<QAction*>& actions)
    : QWidget(window, Qt::Window),
      choices_(choices),
      runner_(runner),
      facts_(new QLabel(this)),
      tabs_(new QTabWidget(this)),
      image_(new TImageView(this)),
      hex_(new THexView(this)),
      text_(new TTextView(choices, this)),
      certificates_(new TCertificateView(this)),
      inflate_(new QPushButton(QStringLiteral("解压"), this)),
      decode_again_(new QPushButton(QStringLiteral("再次解密"), this)),
      back_(new QPushButton(QStringLiteral("返回"), this)) {
  setObjectName(QStringLiteral("Viewer"));
  // Closing only hides the window, so it can be opened again with its views in place; its parent
  // deletes it in the end.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(760, 560);
  facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  facts_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {inflate_, decode_again_, back_})
    buttons->addWidget(button);
  buttons->addStretch(1);
  for (QAction* action : actions) {
    auto* button = new QToolButton(this);
    // The button takes its text, icon and enabled state from the action and triggers it, so it
    // follows the main window's command without code here.
    button->setDefaultAction(action);
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(facts_);
  layout->addWidget(tabs_, 1);
  layout->addLayout(buttons);
  connect(inflate_, &QPushButton::clicked, this, &TViewer::Inflate);
  connect(decode_again_, &QPushButton::clicked, this, &TViewer::DecodeAgain);
  connect(back_, &QPushButton::clicked, this, &TViewer::Back);
}

TViewer::~TViewer() = default;

void TViewer::ShowBytes(const QByteArray& bytes, const codec::Base64Wrappers& wrappers) {
  wrappers_ = wrappers;
  earlier_.clear();
  Show(bytes);
}

QString TViewer::Facts() const {
  return facts_->text();
}

QStringList TViewer::TabTitles() const {
  QStringList titles;
  for (int i = 0; i < tabs_->count(); ++i)
    titles << tabs_->tabText(i);
  return titles;
}

QString TViewer::CurrentTab() const {
  return tabs_->tabText(tabs_->currentIndex());
}

void TViewer::Show(const QByteArray& bytes) {
  shown_ = bytes;
  const codec::ByteSample sample = SampleOf(bytes);
  // The wrapper names the type of what it wraps, not of what came of it.
  const QMimeType type =
      ContentType(sample.head, earlier_.empty() ? wrappers_ : codec::Base64Wrappers{});
  QStringList facts{TypeDescription(type, sample), type.name(), ByteCountText(sample.count)};
  // clear() takes the pages out without deleting them, so the same view widgets can be added again
  // below.
  tabs_->clear();
  // True also for a picture that is recognised but cannot be shown: the tab then holds the reason,
  // and Facts() is empty.
  if (image_->SetBytes(bytes)) {
    tabs_->addTab(image_, QStringLiteral("图像"));
    facts << image_->Facts();
  }
  hex_->SetBytes(bytes);
  tabs_->addTab(hex_, QStringLiteral("十六进制"));
  text_->SetBytes(bytes);
  tabs_->addTab(text_, QStringLiteral("文本"));
  // Keys alone are shown too, by their type and size. Only DER (a SEQUENCE) or PEM text can hold
  // them, which the start tells: other bytes are not read through, however many there are.
  const QByteArray head = RawBytes(sample.head);
  const bool may_hold_certificates =
      head.startsWith('\x30') || head.contains(QByteArrayLiteral("-----BEGIN "));
  // SetBytes has to run first, as Facts() tells of the bytes last set. Bytes with keys but no
  // certificate give a count of 0 and are kept by their facts.
  if (may_hold_certificates &&
      (certificates_->SetBytes(bytes) > 0 || !certificates_->Facts().isEmpty())) {
    tabs_->addTab(certificates_, QStringLiteral("证书"));
    facts << certificates_->Facts();
  }
  // A view that does not apply is no page, and must not show on its own.
  for (QWidget* view : std::initializer_list<QWidget*>{image_, certificates_}) {
    if (tabs_->indexOf(view) < 0) view->hide();
  }
  // An empty fact, such as that of a corrupt picture, would otherwise leave two separators in a
  // row.
  facts.removeAll(QString());
  facts_->setText(facts.join(QStringLiteral(" · ")));
  setWindowTitle(QStringLiteral("查看解密结果 – ") + TypeDescription(type));
  // The view that says most of them.
  const bool text = text_->ReadsAsText();
  // The order is image, certificates, text, hex. A PEM file reads as text as well, yet opens on
  // its certificates when it holds some; hex is what remains when nothing else fits.
  QWidget* first = tabs_->indexOf(image_) >= 0          ? static_cast<QWidget*>(image_)
                   : tabs_->indexOf(certificates_) >= 0 ? static_cast<QWidget*>(certificates_)
                   : text                               ? static_cast<QWidget*>(text_)
                                                        : static_cast<QWidget*>(hex_);
  tabs_->setCurrentWidget(first);
  inflate_->setVisible(codec::DetectCompression(sample.head, true) != codec::Compression::None);
  decode_again_->setVisible(codec::LooksLikeBase64Text(sample));
  back_->setVisible(!earlier_.empty());
}

void TViewer::Inflate() {
  // first() must not be asked for more bytes than there are, hence the smaller of the size and the
  // head's length.
  const codec::Compression kind =
      codec::DetectCompression(CodecBytes(shown_).first(std::min<std::size_t>(
          static_cast<std::size_t>(shown_.size()), codec::ByteSample::kHeadLength)));
  codec::Inflated inflated;
  // Holds the data for the work off the thread and for the stack afterwards, whatever becomes of
  // `shown_` meanwhile.
  const QByteArray compressed = shown_;
  try {
    const bool done = runner_.RunOffThread(QStringLiteral("正在解压…"), compressed.size(), [&] {
      std::size_t taken = 0;
      inflated =
          codec::Inflate(CodecBytes(compressed), kind, {}, [&](std::size_t input, std::size_t) {
            // `input` is the running total while Advance takes a step: totals of 100 and then 250
            // advance by 100 and then 150. Returning false on a cancel ends the inflation.
            runner_.Advance(static_cast<qint64>(input - taken));
            taken = input;
            return !runner_.Cancelled();
          });
      return !runner_.Cancelled();
    });
    // A cancelled run leaves the views and the stack as they were, as does corrupt data below.
    if (!done) return;
  } catch (const codec::InflateError& corrupt) {
    QMessageBox::warning(this, AppTitle,
                         QStringLiteral("无法解压：%1").arg(QString::fromUtf8(corrupt.what())));
    return;
  }
  if (inflated.stopped) {
    QMessageBox::information(this, AppTitle,
                             QStringLiteral("解压结果超过上限，已停止：只显示前 %1")
                                 .arg(ByteCountText(inflated.bytes.size())));
  }
  // Pushed only once there is a result to show, so that "返回" leads back to the compressed bytes.
  earlier_.push_back(compressed);
  Show(ToQt(inflated.bytes));
}

void TViewer::DecodeAgain() {
  const QByteArray base64 = shown_;
  earlier_.push_back(base64);
  const codec::Bytes bytes = codec::DecodeBase64Bytes(codec::Utf8ToText(CodecBytes(base64)),
                                                      codec::Base64Format::Alphabet::UrlSafe);
  Show(ToQt(bytes));
}

void TViewer::Back() {
  if (earlier_.empty()) return;
  // Copied out before the pop, which destroys the element. Back at the first bytes the stack is
  // empty, so Show hides "返回" and takes the wrappers into account again.
  const QByteArray bytes = earlier_.back();
  earlier_.pop_back();
  Show(bytes);
}
