/*
 * Carries out the commands that move bytes between files, the Base64 memo, the clipboard and the
 * viewer. A file goes to the memo through a pipe of encoded pieces, or to another file through
 * Convert(); the memo's text is decoded by ReadDecoded(), which saving, viewing and copying share.
 * Long work runs under the command runner, and its results go to the status strip, the clipboard
 * or a message box back on the window thread. Where a name or type is needed early, a short
 * decoded start stands in for the full result. The file dialogs share one remembered folder.
 */
#include "FileActions.h"

#include <QAbstractButton>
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
#include <optional>

#include "Choices.h"
#include "CodecViews.h"
#include "CommandRunner.h"
#include "ContentType.h"
#include "FileConversion.h"
#include "Memo.h"
#include "PiecePipe.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "Unit1.h"
#include "base64_stream.h"
#include "private_key.h"
#include "viewer/Viewer.h"

namespace {

// Base64 text enough for the bytes that tell what the bytes are (ByteSample::kHeadLength), with
// room for a wrapper and line breaks.
constexpr int kStartCharacters = 96 * 1024;
// The most of a text that may hold a pasted form which is read whole to tell what its bytes are.
constexpr int kWholeFormCharacters = 8 * 1024 * 1024;

// A status message with what the save had to add, if anything.
QString WithNote(const QString& message, const QString& note) {
  return note.isEmpty() ? message : message + QStringLiteral("；") + note;
}

// Cut to at most kHeadLength bytes; first() needs a count no larger than the span, hence the min,
// and a shorter input comes back whole.
std::span<const std::uint8_t> Head(std::span<const std::uint8_t> bytes) {
  return bytes.first(std::min(bytes.size(), codec::ByteSample::kHeadLength));
}

// Hands the Base64 text of the file's bytes exactly as stored to `put` a piece at a time, encoded
// as they are read so that neither they nor their Base64 text are held whole, and the first of
// them to `start`. False when `put` stops taking them, or with the system's reason in `error` when
// the file can't be read.
bool EncodeFileBytes(QFile& file, const codec::Base64Format& format, codec::ByteSample& start,
                     QString& error, TCommandRunner& runner, const PiecePipe::Put& put) {
  // Whole lines' bytes to each call, as the encoder asks.
  constexpr qint64 kPieceBytes = 1024 * codec::kBytesPerLine;
  codec::Bytes piece(kPieceBytes);
  std::u16string base64;
  base64.reserve(codec::EncodedLength(kPieceBytes, format.lines));
  // A piece that fills exactly doesn't end the loop, because `end` is set by a read of 0 bytes. A
  // file of exactly kPieceBytes, read in one go, therefore takes two passes: the first encodes it
  // all, the second has `filled` at 0 and puts an empty text. An empty file takes that second kind
  // of pass alone.
  for (bool end = false; !end;) {
    // Only a read of nothing ends the file: a read may deliver less at a time.
    qint64 filled = 0;
    while (filled < kPieceBytes && !end) {
      const qint64 got =
          file.read(reinterpret_cast<char*>(piece.data()) + filled, kPieceBytes - filled);
      if (got < 0) {
        error = file.errorString();
        // `error` is what lets the caller tell this false from the one returned when `put` stops
        // taking pieces.
        return false;
      }
      filled += got;
      end = got == 0;
    }
    // Just the filled part: the buffer is reused, so past `filled` it may still hold bytes of the
    // piece before.
    const std::span<const std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(filled));
    start.Add(bytes);
    runner.Advance(filled);
    base64.clear();
    codec::AppendBase64Bytes(bytes, format, base64);
    if (!put(base64)) return false;
  }
  return true;
}

}  // namespace

TFileActions::TFileActions(QWidget* window, TMemo* base64_memo, const TChoices* choices,
                           TCommandRunner* runner)
    : QObject(window),
      window_(window),
      memo_(base64_memo),
      choices_(choices),
      runner_(runner),
      folder_(QDir::homePath()),
      separator_(new QAction(this)),
      encode_file_(new QAction(QStringLiteral("加密文件…"), this)),
      save_decoded_(new QAction(QStringLiteral("将解密结果另存为…"), this)),
      view_decoded_(new QAction(QStringLiteral("查看解密结果…"), this)),
      copy_image_(new QAction(QStringLiteral("复制为图像"), this)),
      copy_data_uri_(new QAction(QStringLiteral("复制为 data: URI"), this)),
      encode_file_to_file_(new QAction(QStringLiteral("加密文件并另存为…"), this)),
      decode_file_to_file_(new QAction(QStringLiteral("解密文件并另存为…"), this)) {
  separator_->setSeparator(true);
  encode_file_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  save_decoded_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  view_decoded_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(encode_file_, &QAction::triggered, this, &TFileActions::EncodeFileFromDialog);
  connect(save_decoded_, &QAction::triggered, this, &TFileActions::SaveDecoded);
  connect(view_decoded_, &QAction::triggered, this, &TFileActions::ViewDecoded);
  connect(copy_image_, &QAction::triggered, this, &TFileActions::CopyAsImage);
  connect(copy_data_uri_, &QAction::triggered, this, &TFileActions::CopyAsDataUri);
  // The two file-to-file commands ask for the source here and for the target in the method they
  // call, once the source has been opened without refusal.
  connect(encode_file_to_file_, &QAction::triggered, this, [this] {
    const QString source = ChooseFile(QFileDialog::AcceptOpen, QStringLiteral("加密文件并另存为"));
    if (!source.isEmpty()) EncodeFileToChosenFile(source);
  });
  connect(decode_file_to_file_, &QAction::triggered, this, [this] {
    const QString source = ChooseFile(QFileDialog::AcceptOpen, QStringLiteral("解密文件并另存为"));
    if (!source.isEmpty()) DecodeFileToChosenFile(source);
  });
}

// The list's order is the order the caller gets, separator first. The actions stay children of
// this object.
QList<QAction*> TFileActions::MenuActions() const {
  return {separator_,           encode_file_,         save_decoded_, view_decoded_,
          encode_file_to_file_, decode_file_to_file_, copy_image_,   copy_data_uri_};
}

// An empty list gets the same message as several files, since anything but exactly one path is
// turned away.
void TFileActions::DropFiles(const QStringList& paths) {
  if (paths.size() != 1) {
    QMessageBox::information(window_, AppTitle,
                             QStringLiteral("一次只能加密一个文件：请只拖入一个文件。"));
    return;
  }
  EncodeFile(paths.constFirst());
}

// Offers copying as an image according to the decoded start alone. canRead() looks for a format it
// recognises and doesn't decode the picture, so CopyAsImage() still has to check what it gets.
void TFileActions::UpdateActions() {
  // While a command runs, the runner keeps every command disabled.
  if (runner_->Running()) return;
  const codec::Bytes start = DecodedStart(nullptr);
  QBuffer buffer;
  // RawBytes() makes no copy, so `start` must outlive the buffer; being declared first, it is
  // destroyed last.
  buffer.setData(RawBytes(start));
  buffer.open(QIODevice::ReadOnly);
  copy_image_->setEnabled(QImageReader(&buffer).canRead());
}

void TFileActions::EncodeFileFromDialog() {
  const QString path = ChooseFile(QFileDialog::AcceptOpen, QStringLiteral("加密文件"));
  if (!path.isEmpty()) EncodeFile(path);
}

// Opens `path` into `file` and gives its size, or shows why it was refused and gives nullopt. An
// empty file gives a size of 0, which is still a value, so the callers' `!size` means refused and
// not empty.
std::optional<qint64> TFileActions::OpenSource(const QString& path, QFile& file) const {
  try {
    return OpenRegularFile(path, file);
  } catch (const FileRefused& refused) {
    ShowFailure(refused.Message());
    return std::nullopt;
  }
}

void TFileActions::EncodeFile(const QString& path) {
  QFile file;
  const std::optional<qint64> size = OpenSource(path, file);
  if (!size) return;
  const codec::Base64Format format = choices_->Format();
  // The text's length follows from the file's size, so a file too large for the memo is turned
  // away before a byte is read or the memo's text is touched. For example, 300 bytes make 400
  // characters, plus the line breaks the format asks for.
  const auto characters =
      static_cast<qsizetype>(codec::EncodedLength(static_cast<std::size_t>(*size), format.lines));
  try {
    memo_->CheckRoomFor(characters, characters);
  } catch (const TextTooLarge& large) {
    // Writing to a file instead opens the source again by its path, so this handle isn't kept
    // while the question is on screen.
    file.close();
    OfferEncodingToFile(path, large.Message());
    return;
  }
  const QString name = QFileInfo(path).fileName();
  QString error;
  codec::ByteSample start;
  // `start` and `error` are filled by the pipe's producer while the memo writes, and are looked at
  // once Run() has returned.
  const bool encoded = runner_->Run(QStringLiteral("正在加密文件 %1…").arg(name), [&] {
    runner_->SetTotal(*size);
    // The file is read and encoded while the memo takes the pieces.
    PiecePipe pipe([&](const PiecePipe::Put& put) {
      return EncodeFileBytes(file, format, start, error, *runner_, put);
    });
    return memo_->WriteExactText(pipe);
  });
  // Tested before `encoded`: a failed read and a stopped write both end the producer with false,
  // and the error text is what separates them.
  if (!error.isEmpty()) {
    ShowFailure(QStringLiteral("无法读取文件“%1”：%2").arg(name, error));
  } else if (!encoded) {
    emit Status(QStringLiteral("已取消加密文件 %1").arg(name));
  } else {
    emit Status(QStringLiteral("已加密文件 %1（%2）")
                    .arg(name, BytesDescription(FileContentType(path, start.head), start)));
  }
}

void TFileActions::OfferEncodingToFile(const QString& path, const QString& why) {
  QMessageBox box(QMessageBox::Question, AppTitle,
                  QStringLiteral("%1。\n\n要把文件“%2”的 Base64 文本直接写入另一个文件吗？")
                      .arg(why, QFileInfo(path).fileName()),
                  QMessageBox::Yes | QMessageBox::Cancel, window_);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("写入文件…"));
  box.setDefaultButton(QMessageBox::Yes);
  if (box.exec() == QMessageBox::Yes) EncodeFileToChosenFile(path);
}

// The source is opened before the target is asked for, so that a file that can't be used is
// refused before the user picks a place for its text. "a.png" is proposed as "a.png.b64", keeping
// the old suffix visible.
void TFileActions::EncodeFileToChosenFile(const QString& source) {
  QFile file;
  if (!OpenSource(source, file)) return;
  const QString target = ChooseFile(QFileDialog::AcceptSave, QStringLiteral("将 Base64 文本另存为"),
                                    QFileInfo(source).fileName() + QStringLiteral(".b64"));
  if (!target.isEmpty()) EncodeFileToFile(source, target);
}

void TFileActions::DecodeFileToChosenFile(const QString& source) {
  QFile file;
  if (!OpenSource(source, file)) return;
  codec::Base64Wrappers wrappers;
  // Decoded just to propose a suffix: a start that shows a PNG gives "解密结果.png", an unknown type
  // ".bin". The conversion itself opens and reads the source afresh.
  const codec::Bytes start = DecodedFileStart(file, choices_->Format().alphabet, &wrappers);
  const QString target =
      ChooseFile(QFileDialog::AcceptSave, QStringLiteral("将解密结果另存为"),
                 QStringLiteral("解密结果.") + FileSuffix(ContentType(Head(start), wrappers)));
  if (!target.isEmpty()) DecodeFileToFile(source, target);
}

void TFileActions::EncodeFileToFile(const QString& source, const QString& target) {
  QFile file;
  const std::optional<qint64> size = OpenSource(source, file);
  if (!size) return;
  const QString name = QFileInfo(source).fileName();
  // Held in a local, so that one format applies to the whole conversion.
  const codec::Base64Format format = choices_->Format();
  ConversionResult result;
  if (!Convert(QStringLiteral("正在加密文件 %1…").arg(name), *size, target,
               [&] { return EncodeFileInto(file, source, target, format, *runner_, result); })) {
    return;
  }
  // `result` is filled by the conversion and is read after Convert() has returned true.
  const QString description =
      BytesDescription(FileContentType(source, result.written.head), result.written);
  emit Status(WithNote(QStringLiteral("已将 %1（%2）加密保存为 %3")
                           .arg(name, description, QFileInfo(target).fileName()),
                       result.note));
}

void TFileActions::DecodeFileToFile(const QString& source, const QString& target) {
  QFile file;
  const std::optional<qint64> size = OpenSource(source, file);
  if (!size) return;
  const codec::Base64Format::Alphabet alphabet = choices_->Format().alphabet;
  ConversionResult result;
  if (!Convert(QStringLiteral("正在解密文件 %1…").arg(QFileInfo(source).fileName()), *size, target,
               [&] { return DecodeFileInto(file, source, target, alphabet, *runner_, result); })) {
    return;
  }
  // The type comes from the decoded bytes and their wrappers and not from the source's name, which
  // belongs to the Base64 text.
  const QString description =
      BytesDescription(ContentType(Head(result.written.head), result.wrappers), result.written);
  emit Status(
      WithNote(QStringLiteral("已保存 %1（%2）").arg(QFileInfo(target).fileName(), description),
               result.note));
}

// Runs `convert` on a worker and reports whatever kept it from succeeding, so that a caller
// getting false has nothing left to say. The runner rethrows the worker's exceptions on this
// thread, which is why message boxes can be shown from the handlers here; exceptions of other
// types pass on to the caller.
bool TFileActions::Convert(const QString& doing, qint64 size, const QString& target,
                           const std::function<bool()>& convert) {
  try {
    if (runner_->RunOffThread(doing, size, convert)) {
      return true;
    }
    emit Status(QStringLiteral("已取消：没有写入 %1").arg(QFileInfo(target).fileName()));
  } catch (const FileRefused& refused) {
    ShowFailure(refused.Message());
  } catch (const TSaveError& failed) {
    ShowFailure(failed.Message());
  }
  return false;
}

// Hands the memo's decoded bytes to `take`, in pieces where the text allows it. If the streamed
// read stops although `take` didn't refuse, as when the decoder won't accept a piece, `restart`
// tells the caller to drop what it has and the whole text is decoded in one call. False means that
// `take` refused or, while streaming, that the command was cancelled.
bool TFileActions::ReadDecoded(const std::function<bool(std::span<const std::uint8_t>)>& take,
                               const std::function<void()>& restart,
                               codec::Base64Wrappers* wrappers) const {
  const codec::Base64Format::Alphabet alphabet = choices_->Format().alphabet;
  codec::Base64PieceDecoder decoder(alphabet);
  bool taken = true;
  const bool read_whole = memo_->ReadWithoutBreaks([&](QStringView piece) {
    if (!decoder.Add(CodecView(piece))) return false;
    runner_->Advance(piece.size());
    // `taken` records that the stop came from the caller or a cancel, which the read's own false
    // can't show.
    taken = take(decoder.Decoded()) && !runner_->Cancelled();
    return taken;
  });
  // Must come before the fallback: otherwise a cancelled read would look like text that needs
  // decoding whole, and would start over.
  if (!taken) return false;
  if (read_whole) {
    // Finish() can leave last bytes to hand over, so `take` is called once more after it.
    decoder.Finish();
    // Streamed text has no wrappers to report. Clearing matters when the caller's object was used
    // before, as in SaveDecodedTo(), where DecodedStart() has already filled it.
    if (wrappers != nullptr) *wrappers = {};
    return take(decoder.Decoded());
  }
  restart();
  const QString base64 = memo_->ExactText();
  // The decoded bytes are a temporary that ends with this statement, so `take` must copy or write
  // them before it returns.
  return take(codec::DecodeBase64Bytes(CodecView(base64), alphabet, wrappers));
}

// Collects all the decoded bytes in memory. A cancel leaves them incomplete, and ReadDecoded()'s
// result isn't passed on: callers run this inside DecodeOffThread(), which returns false after a
// cancel, and then discard the bytes.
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
  // Qt counts the document's final paragraph separator as a character: an empty memo has a count
  // of 1 and so a length of 0 here.
  const int length = memo_->document()->characterCount() - 1;
  // Of 200 000 characters the first 98 304 are read. If those may hold a wrapper, all 200 000 are
  // read instead, being under the 8 388 608 limit; above it the cut start has to do.
  QString start = memo_->ExactText(0, std::min(length, kStartCharacters));
  // A pasted form (a mail, a JSON document) cut short is no longer one: one that may be there is
  // read whole, up to a size that still decodes at once.
  if (length > kStartCharacters && length <= kWholeFormCharacters &&
      codec::MayHoldWrappers(CodecView(start))) {
    start = memo_->ExactText();
  }
  return codec::DecodeBase64Bytes(CodecView(start), choices_->Format().alphabet, wrappers);
}

void TFileActions::SaveDecoded() {
  // The dialog proposes a name with the suffix of the bytes' type; the bytes themselves are
  // decoded once the file is chosen, so that none are held while the dialog is open.
  codec::Base64Wrappers wrappers;
  const codec::Bytes start = DecodedStart(&wrappers);
  // Covers an empty memo as well as text that decodes to no bytes.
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
  // The bytes go to the file as they are decoded, off the window thread, so that they are never
  // held whole; the file takes the target's place only once they are all written.
  codec::Base64Wrappers wrappers;
  // Decided before the save begins, because TSafeSave takes its readers when it is constructed,
  // ahead of the first byte written.
  const bool private_key = codec::IsPrivateKey(DecodedStart(&wrappers), wrappers);
  codec::ByteSample sample;
  QString note;
  const QString name = QFileInfo(path).fileName();
  try {
    const bool done = runner_->RunOffThread(
        QStringLiteral("正在保存 %1…").arg(name), memo_->document()->characterCount(), [&] {
          // Lives inside the work, so returning early leaves it uncommitted, and a TSaveError
          // thrown on the worker reaches the catch below through the runner.
          TSafeSave file(path,
                         private_key ? TSafeSave::Readers::OwnerOnly : TSafeSave::Readers::Usual);
          const bool decoded = ReadDecoded(
              [&](std::span<const std::uint8_t> bytes) {
                sample.Add(bytes);
                file.Write(bytes);
                return true;
              },
              [&] {
                // The sample and the file must start over together, or they would describe
                // different bytes. Had 3 000 bytes been streamed before a fallback that yields 2
                // 900, the sample would otherwise count 5 900.
                sample = {};
                file.Restart();
              },
              &wrappers);
          // ReadDecoded() looks for a cancel between streamed pieces, but not after its last
          // `take` or a whole decode, so it is asked again before the commit.
          if (!decoded || runner_->Cancelled()) return false;
          file.Commit();
          // Taken after Commit(), while the save object still exists; it goes when this lambda
          // returns.
          note = file.Note();
          return true;
        });
    if (!done) {
      emit Status(QStringLiteral("已取消：没有写入 %1").arg(name));
      return;
    }
  } catch (const TSaveError& failed) {
    ShowFailure(failed.Message());
    return;
  }
  emit Status(WithNote(QStringLiteral("已保存 %1（%2）")
                           .arg(name, BytesDescription(ContentType(sample.head, wrappers), sample)),
                       note));
}

void TFileActions::ViewDecoded() {
  QByteArray bytes;
  codec::Base64Wrappers wrappers;
  // Gathers straight into the QByteArray that the viewer is given; going through DecodedBytes()
  // would mean holding the bytes a second time to convert them.
  if (!DecodeOffThread(QStringLiteral("正在解密…"), [&] {
        bytes.reserve(static_cast<qsizetype>(codec::DecodedLengthBound(
            static_cast<std::size_t>(memo_->document()->characterCount()))));
        ReadDecoded(
            [&](std::span<const std::uint8_t> decoded) {
              bytes.append(reinterpret_cast<const char*>(decoded.data()),
                           static_cast<qsizetype>(decoded.size()));
              return true;
            },
            [&] { bytes.clear(); }, &wrappers);
      })) {
    return;
  }
  // Made at the first use and kept, so later calls refill the same window. The three actions it is
  // given are the menu's own, and their handlers decode the memo's current text rather than the
  // bytes on view.
  if (viewer_ == nullptr) {
    viewer_ =
        new TViewer(window_, *choices_, *runner_, {save_decoded_, copy_image_, copy_data_uri_});
  }
  viewer_->ShowBytes(bytes, wrappers);
  emit Status(QStringLiteral("已在查看窗口中打开解密结果（%1）").arg(ByteCountText(bytes.size())));
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
}

void TFileActions::CopyAsImage() {
  QImage image;
  // The decoded bytes are a temporary that RawBytes() points into without a copy; they last until
  // fromData() has finished with them, and the image keeps its own pixels.
  if (!DecodeOffThread(QStringLiteral("正在解密图像…"),
                       [&] { image = QImage::fromData(RawBytes(DecodedBytes(nullptr))); })) {
    return;
  }
  // The action is enabled on the strength of the start alone, so data that is cut off or damaged
  // further on shows up here.
  if (image.isNull()) {
    emit Status(QStringLiteral("解密结果不是可以读取的图像"));
    return;
  }
  QGuiApplication::clipboard()->setImage(image);
  emit Status(QStringLiteral("已复制图像（%1 × %2 像素）").arg(image.width()).arg(image.height()));
}

void TFileActions::CopyAsDataUri() {
  QString uri;
  QString type;
  const codec::TextEncoding encoding = choices_->Encoding();
  if (!DecodeOffThread(QStringLiteral("正在生成 data: URI…"), [&] {
        codec::Base64Wrappers wrappers;
        const codec::Bytes bytes = DecodedBytes(&wrappers);
        // The second argument says whether the head is all there is: 10 bytes give a head of 10
        // and true, while a result longer than kHeadLength gives false, as its head may end in the
        // middle of a character.
        const bool text = encoding.ReadsAsText(Head(bytes), bytes.size() <= Head(bytes).size());
        type = text ? QStringLiteral("text/plain;charset=") +
                          QString::fromStdString(encoding.CharsetName())
                    : ContentType(Head(bytes), wrappers).name();
        // Data URIs take the standard alphabet on one line, whatever the memo's format.
        const std::u16string base64 =
            codec::EncodeBase64Bytes(bytes, {codec::Base64Format::Lines::Unwrapped, {}});
        // PNG bytes, for instance, become "data:image/png;base64," followed by their Base64 text.
        uri = QStringLiteral("data:") + type + QStringLiteral(";base64,") +
              QString::fromStdU16String(base64);
      })) {
    return;
  }
  // Done after the work, since Qt's clipboard belongs to the window thread.
  QGuiApplication::clipboard()->setText(uri);
  emit Status(QStringLiteral("已复制 data: URI（%1）").arg(type));
}

// Runs `work` on a worker and returns false, with a status message, if it was cancelled. `work`
// returns nothing itself, so what it produced may be incomplete then, and callers must leave
// without using it.
bool TFileActions::DecodeOffThread(const QString& doing, const std::function<void()>& work) {
  // The total is in characters because ReadDecoded() advances by the characters of each piece. The
  // count includes the final separator, so it is one above the text's length.
  if (runner_->RunOffThread(doing, memo_->document()->characterCount(), [&] {
        work();
        return !runner_->Cancelled();
      })) {
    return true;
  }
  emit Status(QStringLiteral("已取消"));
  return false;
}

// Returns the chosen path, or an empty string when the dialog is dismissed. An accepted choice
// moves `folder_`, so the next dialog, whichever command opens it, starts there; a dismissed one
// leaves it alone.
QString TFileActions::ChooseFile(QFileDialog::AcceptMode mode, const QString& caption,
                                 const QString& proposed_name) {
  QFileDialog dialog(window_, caption, folder_);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // The name is joined to `folder_`, so that the proposal lies in the folder the dialog opens in.
  if (!proposed_name.isEmpty()) dialog.selectFile(QDir(folder_).filePath(proposed_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().constFirst();
  folder_ = QFileInfo(path).absolutePath();
  return path;
}

void TFileActions::ShowFailure(const QString& message) const {
  QMessageBox::warning(window_, AppTitle, message);
}
