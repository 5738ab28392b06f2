// Files are read only when they are regular files: a named pipe or a device can block the reader
// for ever or never end (/dev/zero), and a folder has no bytes to read.
#pragma once

#include <QFile>
#include <QString>
#include <stdexcept>

// A file that can't be read, with the message that says which and why.
class FileRefused : public std::runtime_error {
 public:
  FileRefused(const QString& path, const QString& reason);
  QString Message() const { return QString::fromUtf8(what()); }
};

// Opens `path` into `file` for reading when it is a regular file, and returns its size, known
// before the first byte is read. Throws FileRefused otherwise, having opened nothing that could
// block: the kind of file is looked at before it is opened, and again on what was opened.
qint64 OpenRegularFile(const QString& path, QFile& file);
