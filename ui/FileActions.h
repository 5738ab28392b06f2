// TFileActions, the window's commands for bytes that are not text, in both memos' context menus
// below the choices:
//  - "加密文件…" (Ctrl+O, or a file dropped on either memo): the file's bytes, exactly as stored,
//    become Base64 text in the chosen format in the lower memo, as one undoable step;
//  - "将解密结果另存为…" (Ctrl+S): the lower memo's Base64 text, its wrappers read, decoded into a
//    file, written atomically;
//  - "复制为图像": the decoded bytes as an image on the clipboard, when Qt can read them as one;
//  - "复制为 data: URI": the decoded bytes as a data URI on the clipboard.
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
#include <span>

#include "base64.h"

class QAction;
class TChoices;
class TMemo;

class TFileActions : public QObject {
  Q_OBJECT

 public:
  // Files go into and come out of `base64_memo`, in the format and encoding of `choices`.
  TFileActions(QWidget* window, TMemo* base64_memo, const TChoices* choices);

  // The four commands, after a separator.
  QList<QAction*> MenuActions() const;

  // Encodes the one dropped file; refuses several with a message.
  void DropFiles(const QStringList& paths);
  // What "加密文件…" and "将解密结果另存为…" do once the file is chosen.
  void EncodeFile(const QString& path);
  void SaveDecodedTo(const QString& path);
  // Enables "复制为图像" when the lower memo's bytes start as an image that Qt reads; called as a
  // context menu opens, so only the start of the text is decoded.
  void UpdateActions();

 signals:
  // What a command did, for the status strip.
  void Status(const QString& message);

 private:
  void EncodeFileFromDialog();
  void SaveDecoded();
  void CopyAsImage();
  void CopyAsDataUri();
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
  QString folder_;
  QAction* separator_;
  QAction* encode_file_;
  QAction* save_decoded_;
  QAction* copy_image_;
  QAction* copy_data_uri_;
};
