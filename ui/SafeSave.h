// TSafeSave, the one way the program writes a file: the bytes go to a temporary file beside the
// target, which takes the target's place only once every byte is on the disk, so that a failure
// or a cancel leaves no file and an existing one exactly as it was.
//
// Two cases bend that:
//  - an existing file that may be written in a folder that may not: no temporary file can be
//    made there, so the file itself is overwritten ("direct write", see DirectWrite() and Note());
//  - bytes that must stay private, such as a private key: the file is readable and writable by
//    its owner only (0600) before any byte is in it, even when it replaces a file others could
//    read.
//
// Failures are thrown as TSaveError, with the system's reason in Chinese, and are caught where the
// program reports them. Unix only: the reasons are the system calls' own, read where they fail.
#pragma once

#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "Writeback.h"

// Why a file could not be saved. what() is Message() in UTF-8, so that the program's handler of
// last resort shows the same text.
class TSaveError : public std::runtime_error {
 public:
  TSaveError(const QString& path, const QString& reason);

  // "无法保存文件“old.bin”：磁盘空间不足"
  QString Message() const;
  // The reason alone: "磁盘空间不足".
  const QString& Reason() const { return reason_; }

 private:
  QString name_;
  QString reason_;
};

class TSafeSave {
 public:
  enum class Readers {
    Usual,      // a new file as the umask says, an existing one keeps its permissions
    OwnerOnly,  // 0600
  };

  // Opens `path` for writing; throws TSaveError when it can't be, and nothing has changed then.
  explicit TSafeSave(const QString& path, Readers readers = Readers::Usual);
  // Cancels the save unless Commit() was called.
  ~TSafeSave();
  TSafeSave(const TSafeSave&) = delete;
  TSafeSave& operator=(const TSafeSave&) = delete;

  // Appends the bytes; on a failure, cancels and throws TSaveError.
  void Write(std::span<const std::uint8_t> bytes);
  // The same, but leaves starting the disk's writing to the caller (Writeback.h, on a
  // Descriptor() of its own), which then costs this thread nothing.
  void Append(std::span<const std::uint8_t> bytes);
  // Takes the room for a file of about `size` bytes on the disk now, in one piece, which the
  // writes then only fill: they go a good deal faster than when each finds its own room. Only a
  // hint: a file system that can't says so at the writes. Room left over goes at Commit().
  void Reserve(qint64 size);
  // The file's descriptor, open until the save is committed or cancelled.
  int Descriptor() const;
  // Drops every byte written so far, for a writer that has to start again.
  void Restart();
  // Puts the file in place; on a failure, cancels and throws TSaveError.
  void Commit();
  // Gives the save up: the temporary file is removed and an existing target is as it was.
  // In direct write the target was emptied when it was opened and its old contents can't come
  // back: a cancel then leaves it empty rather than holding part of the new bytes, which could
  // pass for the whole. Either way nothing more is written, and a cancel never throws.
  void Cancel() noexcept;

  // Whether the target itself is being overwritten, without a temporary file.
  bool DirectWrite() const { return direct_; }
  // What the status strip should say besides "saved", or empty: that the file was overwritten
  // directly, or that its file system keeps no permissions, so that others may read it.
  QString Note() const;

 private:
  [[noreturn]] void Fail(int error_number);
  void RestrictToOwner(int descriptor);
  void CheckOwnerOnlyAfterCommit();

  QString path_;
  Readers readers_;
  QSaveFile file_;
  bool direct_ = false;
  bool finished_ = false;
  bool permissions_kept_ = true;
  qint64 written_ = 0;
  qint64 reserved_ = 0;
  TWriteback writeback_{-1};
};
