#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "Choices.h"
#include "ClaimTimes.h"
#include "CodecViews.h"
#include "CommandRunner.h"
#include "DecodeNotes.h"
#include "FileActions.h"
#include "FormSize.h"
#include "PiecePipe.h"
#include "StatusStrip.h"
#include "base64.h"
#include "base64_text_pieces.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;
QString AppShortName;
QString AppTitle;

namespace {

// The publisher's site. The update page is where users fetch new versions, so it is reached over
// https: over plain http anyone on the network could swap what they download.
const QString kPublisherSite = QStringLiteral("https://www.tessalune.com/");

}  // namespace

TForm1::Converters TForm1::CodecConverters() {
  return {&codec::EncodeBase64Text, &codec::DecodeBase64Text};
}

TForm1::TForm1(QWidget* parent, Converters converters)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      converters_(converters),
      choices_(new TChoices(this)) {
  Form1 = this;
  ui->setupUi(this);
  runner_ = new TCommandRunner(this, ui->StatusBar1);
  files_ = new TFileActions(this, ui->Memo2, choices_, runner_);
  // Every control draws in the window's font. A style sheet gives each control it styles the
  // application's font, so that font is made the window's too.
  QApplication::setFont(font());
  // A word-wrapped label grows downwards until its whole text shows, in the font it is drawn in.
  ui->Label1->ensurePolished();
  ui->Label1->resize(
      ui->Label1->width(),
      std::max(ui->Label1->height(), ui->Label1->heightForWidth(ui->Label1->width())));
  // The page control comes after the buttons below it, and its pages' controls after it.
  QWidget::setTabOrder(ui->Button2, ui->PageControl1);
  // A fixed single border with minimise and close but no maximise, as the window can't be resized.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  KeepFormSize(*this);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  // Both memos offer the same choices, which apply to both commands, and the file commands, whose
  // shortcuts work wherever the focus is in the window.
  for (TMemo* memo : {ui->Memo1, ui->Memo2}) {
    memo->addActions(choices_->MenuActions());
    memo->addActions(files_->MenuActions());
    // Queued, so that the drag's source is released before the file is read.
    connect(memo, &TMemo::FilesDropped, files_, &TFileActions::DropFiles, Qt::QueuedConnection);
    connect(memo, &TMemo::ContextMenuOpening, files_, &TFileActions::UpdateActions);
  }
  addActions(files_->MenuActions());
  // While a command runs, nothing else may touch the memos it reads and writes.
  for (TMemo* memo : {ui->Memo1, ui->Memo2}) {
    runner_->Guard(memo);
    memo->SetRunner(runner_);
  }
  for (QPushButton* button : {ui->Button3, ui->Button4})
    runner_->Guard(button);
  for (QAction* action : choices_->MenuActions() + files_->MenuActions()) {
    if (!action->isSeparator()) runner_->Guard(action);
  }
  connect(choices_, &TChoices::Changed, this, [this] { ShowStatus(); });
  connect(files_, &TFileActions::Status, ui->StatusBar1,
          [this](const QString& message) { ShowMessage(message, message); });
  ui->StatusBar1->installEventFilter(this);
  FormCreate(this);
  // The user comes to type or paste text, so the upper memo has the focus from the start.
  ui->Memo1->setFocus();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate(QObject* /*sender*/) {
  AppShortName = QStringLiteral("Base64");
  AppTitle = QStringLiteral("Quorvane");
  setWindowTitle(AppTitle + ui->Edit_SoftVer->text());
  ui->PageControl1->setTabText(ui->PageControl1->indexOf(ui->TabSheet1), AppTitle);
}

void TForm1::Button1Click() {
  close();
}

void TForm1::Button2Click() {
  QDesktopServices::openUrl(QUrl(UpdateAddress()));
}

void TForm1::Button3Click() {
  if (runner_->Run(QStringLiteral("正在加密…"), [this] { return Encode(); })) {
    ShowStatus();
  } else {
    const QString cancelled = QStringLiteral("已取消加密：两个文本框都保持原样");
    ShowMessage(cancelled, cancelled);
  }
}

void TForm1::Button4Click() {
  codec::DecodeHints hints;
  if (runner_->Run(QStringLiteral("正在解密…"), [&] { return Decode(hints); })) {
    ShowStatus(hints);
  } else {
    const QString cancelled = QStringLiteral("已取消解密：两个文本框都保持原样");
    ShowMessage(cancelled, cancelled);
  }
}

bool TForm1::Encode() {
  if (!InPieces()) {
    std::u16string base64;
    if (!runner_->OffThread([&] {
          const QString text = ui->Memo1->ExactText();
          base64 = converters_.encode(CodecView(text), choices_->Encoding(), choices_->Format());
          return true;
        })) {
      return false;
    }
    return FillMemo(*ui->Memo2, std::move(base64));
  }
  codec::Base64TextPieceEncoder encoder(choices_->Encoding(), choices_->Format());
  runner_->SetTotal(ui->Memo1->document()->characterCount());
  // The upper memo is read and encoded while the lower one takes the pieces.
  PiecePipe pipe([&](const PiecePipe::Put& put) {
    return ui->Memo1->ReadExactText([&](QStringView piece) {
      runner_->Advance(piece.size());
      return put(encoder.Add(CodecView(piece)));
    }) && put(encoder.Finish());
  });
  return ui->Memo2->WriteExactText(pipe);
}

bool TForm1::Decode(codec::DecodeHints& hints) {
  runner_->SetTotal(ui->Memo2->document()->characterCount());
  if (InPieces() && DecodeInPieces(hints)) return true;
  if (runner_->Cancelled()) return false;
  // A wrapper: the whole text is decoded, off this thread, and the upper memo takes the result a
  // slice at a time.
  std::u16string text;
  if (!runner_->OffThread([&] {
        const QString base64 = ui->Memo2->ExactText();
        text =
            converters_.decode(CodecView(base64), choices_->Encoding(), choices_->Format(), &hints);
        return true;
      })) {
    return false;
  }
  InsertLocalTimes(text, hints.times);
  return FillMemo(*ui->Memo1, std::move(text));
}

bool TForm1::FillMemo(TMemo& memo, std::u16string&& text) {
  if (text.size() < static_cast<std::size_t>(kLargeText)) {
    memo.AdoptExactText(std::move(text));
    return true;
  }
  return memo.WriteExactText([&](const TMemo::PieceWriter& write) {
    constexpr std::size_t kSlice = 64 * 1024;
    for (std::size_t at = 0; at < text.size(); at += kSlice) {
      write(QtView(std::u16string_view(text).substr(at, kSlice)));
      if (!runner_->Tick()) return false;
    }
    return true;
  });
}

bool TForm1::InPieces() const {
  // The codec's own converters give what they give a piece at a time too, except line by line,
  // where each line is a text of its own.
  const Converters own = CodecConverters();
  return converters_.encode == own.encode && converters_.decode == own.decode &&
         !choices_->Format().per_line;
}

bool TForm1::DecodeInPieces(codec::DecodeHints& hints) {
  codec::Base64TextPieceDecoder decoder(choices_->Encoding(), choices_->Format());
  // The lower memo is read and decoded while the upper one takes the pieces. A piece the decoder
  // refuses may hold a wrapper: the whole text is decoded instead.
  PiecePipe pipe([&](const PiecePipe::Put& put) {
    if (!ui->Memo2->ReadExactText([&](QStringView piece) {
          runner_->Advance(piece.size());
          return decoder.Add(CodecView(piece)) && put(decoder.Text());
        })) {
      return false;
    }
    decoder.Finish();
    return put(decoder.Text());
  });
  const bool decoded = ui->Memo1->WriteExactText(pipe);
  if (decoded) hints = decoder.Hints();
  return decoded;
}

void TForm1::ShowStatus(const codec::DecodeHints& hints) {
  // The strip has room for one; its tooltip shows them all.
  const DecodeStatus status = DecodeNotes(hints, *choices_);
  ShowMessage(status.notes.isEmpty() ? choices_->Summary() : status.notes.constFirst(),
              status.notes.join(u'\n'), status.offered);
  decode_again_offered_ = status.decode_again;
  view_offered_ = status.view_offered;
  if (decode_again_offered_ || view_offered_) ui->StatusBar1->setCursor(Qt::PointingHandCursor);
}

void TForm1::ShowMessage(const QString& message, const QString& tooltip,
                         std::optional<codec::TextEncoding> offered) {
  offered_encoding_ = offered;
  decode_again_offered_ = false;
  view_offered_ = false;
  ShowOnStrip(*ui->StatusBar1, message);
  ui->StatusBar1->setToolTip(tooltip);
  if (offered) {
    ui->StatusBar1->setCursor(Qt::PointingHandCursor);
  } else {
    ui->StatusBar1->unsetCursor();
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!runner_->Running()) {
    QWidget::closeEvent(event);
    return;
  }
  runner_->Cancel();
  runner_->CloseWhenDone();
  event->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ui->StatusBar1 || event->type() != QEvent::MouseButtonRelease ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || runner_->Running()) {
    return QWidget::eventFilter(watched, event);
  }
  if (offered_encoding_) {
    const codec::TextEncoding encoding = *offered_encoding_;
    choices_->ChooseEncoding(encoding);
    Button4Click();
    return true;
  }
  if (decode_again_offered_) {
    DecodeAgain();
    return true;
  }
  if (view_offered_) {
    files_->ViewDecoded();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::DecodeAgain() {
  // The decoded Base64 text becomes the text to decode, as if the user had pasted it below.
  ui->Memo2->SetExactText(ui->Memo1->ExactText());
  Button4Click();
}

QString TForm1::UpdateAddress() const {
  // Joined as they stand, with no encoding step: the site reads "Base64" and the version run
  // together.
  return kPublisherSite + QStringLiteral("?qq=") + AppShortName + ui->Edit_SoftVer->text();
}
