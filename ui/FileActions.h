// TFileActions, the window's commands for bytes that are not text, in both memos' context menus
// below the choices:
//  - "加密文件…" (Ctrl+O, or a file dropped on either memo): the file's bytes, exactly as stored,
//    become Base64 text in the chosen format in the lower memo, as one undoable step;
//  - "将解密结果另存为…" (Ctrl+S): the lower memo's Base64 text, its wrappers read, decoded into a
//    file, written atomically;
//  - "查看解密结果…" (Ctrl+D): the decoded bytes in the viewer, a window of its own;
//  - "复制为图像": the decoded bytes as an image on the clipboard, when Qt can read them as one;
//  - "复制为 data: URI": the decoded bytes as a data URI on the clipboard;
//  - "加密文件并另存为…" and "解密文件并另存为…": a file's Base64 text into a file, and a Base64
//    text file's bytes into a file, streamed so that files of any size go through in little
//    memory (FileConversion.h).
// Every file is read only when it is a regular file (RegularFile.h). Long work goes through the
// command runner, with progress and a cancel that leaves the memo and the target as they were.
// Files are touched only through these commands. A file that can't be read or written gives a
// message box with the system's reason and changes nothing; exhausted memory is an exception like
// any other command's (the window says so). The folder of the last file dialog is kept for the
// session only.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "FileConversion.h"
#include "base64.h"

class QAction;
class QFile;
class TChoices;
class TCommandRunner;
class TMemo;
class TViewer;

class TFileActions : public QObject {
  Q_OBJECT

 public:
  // Files go into and come out of `base64_memo`, in the format and encoding of `choices`, the long
  // work through `runner`.
  TFileActions(QWidget* window, TMemo* base64_memo, const TChoices* choices,
               TCommandRunner* runner);

  // The seven commands, after a separator.
  QList<QAction*> MenuActions() const;

  // Encodes the one dropped file; refuses several with a message.
  void DropFiles(const QStringList& paths);
  // What "加密文件…" and "将解密结果另存为…" do once the file is chosen.
  void EncodeFile(const QString& path);
  void SaveDecodedTo(const QString& path);
  // What "加密文件并另存为…" and "解密文件并另存为…" do once both files are chosen.
  void EncodeFileToFile(const QString& source, const QString& target);
  void DecodeFileToFile(const QString& source, const QString& target);
  // "查看解密结果…": the lower memo's bytes in the viewer (viewer/Viewer.h), decoded off the
  // window thread.
  void ViewDecoded();
  // Enables "复制为图像" when the lower memo's bytes start as an image that Qt reads; called as a
  // context menu opens, so only the start of the text is decoded.
  void UpdateActions();

 signals:
  // What a command did, for the status strip.
  void Status(const QString& message);

 private:
  void EncodeFileFromDialog();
  // Opens a file to read as OpenRegularFile() does, and returns its size; says why not otherwise.
  std::optional<qint64> OpenSource(const QString& path, QFile& file) const;
  // A file too large for the memo: asks whether to write its Base64 text into a file instead.
  void OfferEncodingToFile(const QString& path, const QString& why);
  // "加密文件并另存为…" and "解密文件并另存为…" once the source file is chosen: they ask for the
  // target.
  void EncodeFileToChosenFile(const QString& source);
  void DecodeFileToChosenFile(const QString& source);
  // Runs a file conversion into `target` off the window thread; says why not and returns false
  // when it failed or was cancelled.
  bool Convert(const QString& doing, qint64 size, const QString& target,
               const std::function<bool()>& convert);
  void SaveDecoded();
  void CopyAsImage();
  void CopyAsDataUri();
  // Runs `work`, which decodes the lower memo's text, off the window thread with the runner's
  // progress; false, having said so, when it was cancelled.
  bool DecodeOffThread(const QString& doing, const std::function<void()>& work);
  // Decodes the lower memo's Base64 text, its wrappers read (`wrappers`, if given, says which),
  // handing the bytes to `take` as they come; `take` returns false to stop, and so does this. The
  // text is read a piece at a time while it holds no wrapper, as nearly every text does; when one
  // turns up part-way, `restart` is called and the bytes come again from the start.
  bool ReadDecoded(const std::function<bool(std::span<const std::uint8_t>)>& take,
                   const std::function<void()>& restart, codec::Base64Wrappers* wrappers) const;
  // The same, all the bytes at once.
  codec::Bytes DecodedBytes(codec::Base64Wrappers* wrappers) const;
  // The same for the start of the text only: enough to tell what the bytes are, at once on any
  // size of text.
  codec::Bytes DecodedStart(codec::Base64Wrappers* wrappers) const;
  // A file chosen in a dialog that opens in the last dialog's folder; empty when cancelled.
  QString ChooseFile(QFileDialog::AcceptMode mode, const QString& caption,
                     const QString& proposed_name = {});
  void ShowFailure(const QString& message) const;

  QWidget* window_;
  TMemo* memo_;
  const TChoices* choices_;
  TCommandRunner* runner_;
  QString folder_;
  QAction* separator_;
  QAction* encode_file_;
  QAction* save_decoded_;
  QAction* view_decoded_;
  TViewer* viewer_ = nullptr;
  QAction* copy_image_;
  QAction* copy_data_uri_;
  QAction* encode_file_to_file_;
  QAction* decode_file_to_file_;
};
