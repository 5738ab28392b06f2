#include "FileActions.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeType>
#include <QSaveFile>
#include <algorithm>

#include "Choices.h"
#include "CodecViews.h"
#include "ContentType.h"
#include "Memo.h"
#include "Unit1.h"
#include "WaitCursor.h"
#include "base64_stream.h"

namespace {

// Base64 text enough for the bytes that tell what the bytes are (ByteSample::kHeadLength), with
// room for a wrapper and line breaks.
constexpr int kStartCharacters = 96 * 1024;

std::span<const std::uint8_t> Head(const codec::Bytes& bytes) {
  return std::span(bytes).first(std::min(bytes.size(), codec::ByteSample::kHeadLength));
}

// Hands the Base64 text of the file's bytes exactly as stored to `write` a piece at a time, encoded
// as they are read so that neither they nor their Base64 text are held whole, and the first of
// them to `start`. False, with the system's reason in `error`, when the file can't be read.
bool EncodeFileBytes(const QString& path, const codec::Base64Format& format,
                     codec::ByteSample& start, QString& error, const TMemo::PieceWriter& write) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  // Whole lines' bytes to each call, as the encoder asks.
  constexpr qint64 kPieceBytes = 1024 * codec::kBytesPerLine;
  codec::Bytes piece(kPieceBytes);
  std::u16string base64;
  base64.reserve(codec::EncodedLength(kPieceBytes, format.lines));
  for (bool end = false; !end;) {
    // Only a read of nothing ends the file: a pipe may deliver less at a time.
    qint64 filled = 0;
    while (filled < kPieceBytes && !end) {
      const qint64 got =
          file.read(reinterpret_cast<char*>(piece.data()) + filled, kPieceBytes - filled);
      if (got < 0) {
        error = file.errorString();
        return false;
      }
      filled += got;
      end = got == 0;
    }
    const std::span<const std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(filled));
    start.Add(bytes);
    base64.clear();
    codec::AppendBase64Bytes(bytes, format, base64);
    write(QtView(base64));
  }
  return true;
}

}  // namespace

TFileActions::TFileActions(QWidget* window, TMemo* base64_memo, const TChoices* choices)
    : QObject(window),
      window_(window),
      memo_(base64_memo),
      choices_(choices),
      folder_(QDir::homePath()),
      separator_(new QAction(this)),
      encode_file_(new QAction(QStringLiteral("加密文件…"), this)),
      save_decoded_(new QAction(QStringLiteral("将解密结果另存为…"), this)),
      copy_image_(new QAction(QStringLiteral("复制为图像"), this)),
      copy_data_uri_(new QAction(QStringLiteral("复制为 data: URI"), this)) {
  separator_->setSeparator(true);
  encode_file_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  save_decoded_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(encode_file_, &QAction::triggered, this, &TFileActions::EncodeFileFromDialog);
  connect(save_decoded_, &QAction::triggered, this, &TFileActions::SaveDecoded);
  connect(copy_image_, &QAction::triggered, this, &TFileActions::CopyAsImage);
  connect(copy_data_uri_, &QAction::triggered, this, &TFileActions::CopyAsDataUri);
}

QList<QAction*> TFileActions::MenuActions() const {
  return {separator_, encode_file_, save_decoded_, copy_image_, copy_data_uri_};
}

void TFileActions::DropFiles(const QStringList& paths) {
  if (paths.size() != 1) {
    QMessageBox::information(window_, AppTitle,
                             QStringLiteral("一次只能加密一个文件：请只拖入一个文件。"));
    return;
  }
  EncodeFile(paths.constFirst());
}

void TFileActions::UpdateActions() {
  const codec::Bytes start = DecodedStart(nullptr);
  QBuffer buffer;
  buffer.setData(RawBytes(start));
  buffer.open(QIODevice::ReadOnly);
  copy_image_->setEnabled(QImageReader(&buffer).canRead());
}

void TFileActions::EncodeFileFromDialog() {
  const QString path = ChooseFile(QFileDialog::AcceptOpen, QStringLiteral("加密文件"));
  if (!path.isEmpty()) EncodeFile(path);
}

void TFileActions::EncodeFile(const QString& path) {
  QString error;
  QString description;
  {
    WaitCursor wait;
    codec::ByteSample start;
    if (memo_->WriteExactText([&](const TMemo::PieceWriter& write) {
          return EncodeFileBytes(path, choices_->Format(), start, error, write);
        })) {
      description = BytesDescription(FileContentType(path, start.head), start.count);
    }
  }
  const QString name = QFileInfo(path).fileName();
  if (!error.isEmpty()) {
    ShowFailure(QStringLiteral("无法读取文件“%1”：%2").arg(name, error));
    return;
  }
  emit Status(QStringLiteral("已加密文件 %1（%2）").arg(name, description));
}

bool TFileActions::ReadDecoded(const std::function<bool(std::span<const std::uint8_t>)>& take,
                               const std::function<void()>& restart,
                               codec::Base64Wrappers* wrappers) const {
  const codec::Base64Format::Alphabet alphabet = choices_->Format().alphabet;
  codec::Base64PieceDecoder decoder(alphabet);
  bool taken = true;
  const bool read_whole = memo_->ReadWithoutBreaks([&](QStringView piece) {
    if (!decoder.Add(CodecView(piece))) return false;
    taken = take(decoder.Decoded());
    return taken;
  });
  if (!taken) return false;
  if (read_whole) {
    decoder.Finish();
    if (wrappers != nullptr) *wrappers = {};
    return take(decoder.Decoded());
  }
  restart();
  const QString base64 = memo_->ExactText();
  return take(codec::DecodeBase64Bytes(CodecView(base64), alphabet, wrappers));
}

codec::Bytes TFileActions::DecodedBytes(codec::Base64Wrappers* wrappers) const {
  codec::Bytes bytes;
  bytes.reserve(
      codec::DecodedLengthBound(static_cast<std::size_t>(memo_->document()->characterCount())));
  ReadDecoded(
      [&](std::span<const std::uint8_t> decoded) {
        bytes.insert(bytes.end(), decoded.begin(), decoded.end());
        return true;
      },
      [&] { bytes.clear(); }, wrappers);
  return bytes;
}

codec::Bytes TFileActions::DecodedStart(codec::Base64Wrappers* wrappers) const {
  const QString start =
      memo_->ExactText(0, std::min(memo_->document()->characterCount() - 1, kStartCharacters));
  return codec::DecodeBase64Bytes(CodecView(start), choices_->Format().alphabet, wrappers);
}

void TFileActions::SaveDecoded() {
  // The dialog proposes a name with the suffix of the bytes' type; the bytes themselves are
  // decoded once the file is chosen, so that none are held while the dialog is open.
  codec::Base64Wrappers wrappers;
  const codec::Bytes start = DecodedStart(&wrappers);
  if (start.empty()) {
    emit Status(QStringLiteral("没有可保存的解密结果：下方文本框中没有 Base64 文本"));
    return;
  }
  const QString path =
      ChooseFile(QFileDialog::AcceptSave, QStringLiteral("将解密结果另存为"),
                 QStringLiteral("解密结果.") + FileSuffix(ContentType(Head(start), wrappers)));
  if (!path.isEmpty()) SaveDecodedTo(path);
}

void TFileActions::SaveDecodedTo(const QString& path) {
  // QSaveFile writes beside the target and puts it in place only when every byte is written, so a
  // failure leaves no half-written file and an existing one as it was. The bytes go to it as they
  // are decoded, so that they are never held whole.
  QSaveFile file(path);
  codec::ByteSample sample;
  codec::Base64Wrappers wrappers;
  bool saved = false;
  {
    WaitCursor wait;
    saved = file.open(QIODevice::WriteOnly) &&
            ReadDecoded(
                [&](std::span<const std::uint8_t> bytes) {
                  sample.Add(bytes);
                  return file.write(RawBytes(bytes)) == static_cast<qint64>(bytes.size());
                },
                [&] {
                  sample = {};
                  file.seek(0);
                  file.resize(0);
                },
                &wrappers) &&
            file.commit();
  }
  const QString name = QFileInfo(path).fileName();
  if (!saved) {
    ShowFailure(QStringLiteral("无法保存文件“%1”：%2").arg(name, file.errorString()));
    return;
  }
  emit Status(QStringLiteral("已保存 %1（%2）")
                  .arg(name, BytesDescription(ContentType(sample.head, wrappers), sample.count)));
}

void TFileActions::CopyAsImage() {
  WaitCursor wait;
  const QImage image = QImage::fromData(RawBytes(DecodedBytes(nullptr)));
  if (image.isNull()) {
    emit Status(QStringLiteral("解密结果不是可以读取的图像"));
    return;
  }
  QGuiApplication::clipboard()->setImage(image);
  emit Status(QStringLiteral("已复制图像（%1 × %2 像素）").arg(image.width()).arg(image.height()));
}

void TFileActions::CopyAsDataUri() {
  WaitCursor wait;
  codec::Base64Wrappers wrappers;
  const codec::Bytes bytes = DecodedBytes(&wrappers);
  const codec::TextEncoding encoding = choices_->Encoding();
  const bool text = encoding.ReadsAsText(Head(bytes), bytes.size() <= Head(bytes).size());
  const QString type =
      text ? QStringLiteral("text/plain;charset=") + QString::fromStdString(encoding.CharsetName())
           : ContentType(Head(bytes), wrappers).name();
  // Data URIs take the standard alphabet on one line, whatever the memo's format.
  const std::u16string base64 =
      codec::EncodeBase64Bytes(bytes, {codec::Base64Format::Lines::Unwrapped, {}});
  QGuiApplication::clipboard()->setText(QStringLiteral("data:") + type +
                                        QStringLiteral(";base64,") +
                                        QString::fromStdU16String(base64));
  emit Status(QStringLiteral("已复制 data: URI（%1）").arg(type));
}

QString TFileActions::ChooseFile(QFileDialog::AcceptMode mode, const QString& caption,
                                 const QString& proposed_name) {
  QFileDialog dialog(window_, caption, folder_);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!proposed_name.isEmpty()) dialog.selectFile(QDir(folder_).filePath(proposed_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().constFirst();
  folder_ = QFileInfo(path).absolutePath();
  return path;
}

void TFileActions::ShowFailure(const QString& message) const {
  QMessageBox::warning(window_, AppTitle, message);
}
