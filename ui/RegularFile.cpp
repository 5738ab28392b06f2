/*
 * Opens a path for reading only if it names a regular file, and turns each refusal into a
 * FileRefused with the file's name and a reason. On Unix the kind is checked by path and again on
 * the open descriptor, which is then put back into blocking mode and handed to the QFile.
 * Elsewhere QFileInfo checks by path alone.
 */
#include "RegularFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

FileRefused::FileRefused(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("无法读取文件“%1”：%2")
                             .arg(QFileInfo(path).fileName(), reason)
                             .toUtf8()
                             .toStdString()) {}

#ifdef Q_OS_UNIX

namespace {

QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

QString KindReason(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("这是一个文件夹，不是文件");
  if (S_ISFIFO(mode)) return QStringLiteral("这是一个命名管道，不是普通文件");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("这是一个设备，不是普通文件");
  if (S_ISSOCK(mode)) return QStringLiteral("这是一个套接字，不是普通文件");
  return QStringLiteral("这不是普通文件");
}

}  // namespace

qint64 OpenRegularFile(const QString& path, QFile& file) {
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  // stat() follows symbolic links, so a link to a regular file is accepted and a link to a folder
  // is refused.
  if (::stat(name.constData(), &status) != 0) throw FileRefused(path, SystemReason(errno));
  if (!S_ISREG(status.st_mode)) throw FileRefused(path, KindReason(status.st_mode));
  // Non-blocking, in case the file was swapped for a pipe since: opening one then returns at once,
  // and what was opened is looked at again.
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw FileRefused(path, SystemReason(errno));
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    // Kept before close(), which may change errno.
    const int error = errno;
    ::close(descriptor);
    // After a failed fstat(), status still holds the regular mode from stat(), which selects the
    // system's reason; otherwise it holds the unsuitable kind just found.
    throw FileRefused(path,
                      S_ISREG(status.st_mode) ? SystemReason(error) : KindReason(status.st_mode));
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descriptor);
    throw FileRefused(path, file.errorString());
  }
  return static_cast<qint64>(status.st_size);
}

#else

qint64 OpenRegularFile(const QString& path, QFile& file) {
  const QFileInfo info(path);
  if (info.isDir()) throw FileRefused(path, QStringLiteral("这是一个文件夹，不是文件"));
  // A missing path passes this check, so that the failing open() below supplies the reason.
  if (info.exists() && !info.isFile()) throw FileRefused(path, QStringLiteral("这不是普通文件"));
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileRefused(path, file.errorString());
  return file.size();
}

#endif
