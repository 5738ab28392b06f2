#include "SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kOthersBits = 077;

// The reason for a failure in the user's words. QSaveFile's own text is of no use here: it makes
// further calls after the failing one and often ends with "Unknown error", so the failing call's
// errno comes first, then Qt's text when it names a real error, then the system's own text.
QString ReasonFor(int error_number, QFileDevice::FileError qt_error = QFileDevice::NoError,
                  const QString& qt_text = {}) {
  switch (error_number) {
    case ENOSPC:
      return QStringLiteral("磁盘空间不足");
    case EDQUOT:
      return QStringLiteral("已超出磁盘配额");
    case EFBIG:
      return QStringLiteral("文件超过了允许的最大大小");
    case EACCES:
    case EPERM:
      return QStringLiteral("权限被拒绝");
    case EROFS:
      return QStringLiteral("文件系统是只读的");
    case EIO:
      return QStringLiteral("磁盘读写出错（输入/输出错误）");
    case ENAMETOOLONG:
      return QStringLiteral("文件名太长");
    case ENOENT:
      return QStringLiteral("文件夹不存在");
    case ENOTDIR:
      return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
      return QStringLiteral("这是一个文件夹");
    case ETXTBSY:
      return QStringLiteral("文件正被运行中的程序使用");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("打开的文件太多");
    case ELOOP:
      return QStringLiteral("符号链接层数太多");
    default:
      break;
  }
  if (qt_error != QFileDevice::NoError && qt_error != QFileDevice::UnspecifiedError &&
      !qt_text.isEmpty())
    return qt_text;
  if (error_number != 0)
    return QStringLiteral("系统错误 %1：%2")
        .arg(error_number)
        .arg(QString::fromLocal8Bit(std::strerror(error_number)));
  return QStringLiteral("系统没有给出原因");
}

// Where the bytes really go: an existing target with its symbolic links resolved, as QSaveFile
// resolves them, and the folder that holds it.
struct Target {
  QByteArray file;
  QByteArray folder;
  bool exists = false;
  struct stat status {};
};

Target Examine(const QString& path) {
  const QFileInfo info(path);
  const QFileInfo real(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
  Target target;
  target.file = QFile::encodeName(real.absoluteFilePath());
  target.folder = QFile::encodeName(real.absolutePath());
  struct stat folder {};
  if (::stat(target.folder.constData(), &folder) != 0) throw TSaveError(path, ReasonFor(errno));
  if (!S_ISDIR(folder.st_mode)) throw TSaveError(path, ReasonFor(ENOTDIR));
  target.exists = ::stat(target.file.constData(), &target.status) == 0;
  if (!target.exists && errno != ENOENT) throw TSaveError(path, ReasonFor(errno));
  if (target.exists && S_ISDIR(target.status.st_mode)) throw TSaveError(path, ReasonFor(EISDIR));
  return target;
}

// Whether the target has to be overwritten directly: it exists and may be written, in a folder
// that may not. The checks QSaveFile would fail on are made here first, so that the reason given
// is the failing call's. The effective ids are the ones that count, as they are for the writes.
bool NeedsDirectWrite(const QString& path, const Target& target, TSafeSave::Readers readers) {
  if (target.exists && ::faccessat(AT_FDCWD, target.file.constData(), W_OK, AT_EACCESS) != 0)
    throw TSaveError(path, ReasonFor(errno));
  if (::faccessat(AT_FDCWD, target.folder.constData(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  const int folder_error = errno;
  if (!target.exists || (folder_error != EACCES && folder_error != EPERM))
    throw TSaveError(path, ReasonFor(folder_error));
  // Only the owner may take the others' permissions away, and overwriting empties the file at
  // once: refuse before that, rather than leave the bytes readable or the file emptied.
  if (readers == TSafeSave::Readers::OwnerOnly && ::geteuid() != 0 &&
      target.status.st_uid != ::geteuid())
    throw TSaveError(path, ReasonFor(EPERM));
  return true;
}

bool IsSameFile(int descriptor, const struct stat& status) {
  struct stat open {};
  return ::fstat(descriptor, &open) == 0 && open.st_dev == status.st_dev &&
         open.st_ino == status.st_ino;
}

}  // namespace

TSaveError::TSaveError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("无法保存文件“%1”：%2")
                             .arg(QFileInfo(path).fileName(), reason)
                             .toStdString()),
      name_(QFileInfo(path).fileName()),
      reason_(reason) {}

QString TSaveError::Message() const {
  return QStringLiteral("无法保存文件“%1”：%2").arg(name_, reason_);
}

TSafeSave::TSafeSave(const QString& path, Readers readers)
    : path_(path), readers_(readers), file_(path) {
  const Target target = Examine(path);
  file_.setDirectWriteFallback(NeedsDirectWrite(path, target, readers));
  errno = 0;
  if (!file_.open(QIODevice::WriteOnly)) {
    // Qt only builds its message after the open that failed, so errno is still that call's.
    const int error_number = errno;
    throw TSaveError(path_, ReasonFor(error_number, file_.error(), file_.errorString()));
  }
  direct_ = target.exists && IsSameFile(file_.handle(), target.status);
  writeback_ = TWriteback(file_.handle());
  if (readers_ == Readers::OwnerOnly) RestrictToOwner(file_.handle());
}

TSafeSave::~TSafeSave() {
  Cancel();
}

void TSafeSave::RestrictToOwner(int descriptor) {
  // QSaveFile gives the temporary file the permissions of the file it replaces; this comes after.
  if (::fchmod(descriptor, kOwnerOnly) == 0) return;
  const int error_number = errno;
  // A file of our own that refuses is on a file system without permissions (FAT on a USB stick):
  // the save goes on, and Note() says so.
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid()) {
    permissions_kept_ = false;
    return;
  }
  Fail(error_number);
}

void TSafeSave::Write(std::span<const std::uint8_t> bytes) {
  Append(bytes);
  writeback_.Written(written_);
}

void TSafeSave::Append(std::span<const std::uint8_t> bytes) {
  // Straight to the descriptor: QSaveFile's write path makes further calls after a failing write,
  // and its errno and error text are then no longer the failure's.
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_.handle(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(errno);
    if (written == 0) Fail(EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    written_ += written;
  }
}

void TSafeSave::Reserve(qint64 size) {
#ifdef __linux__
  // The file's size stays what was written, so that a save cut short shows only its bytes. A
  // reservation that fails may still have taken part of the room, which Commit() gives back too.
  if (size <= 0) return;
  static_cast<void>(::fallocate(file_.handle(), FALLOC_FL_KEEP_SIZE, 0, size));
  reserved_ = std::max(reserved_, size);
#else
  static_cast<void>(size);
#endif
}

int TSafeSave::Descriptor() const {
  return file_.handle();
}

void TSafeSave::Restart() {
  if (::ftruncate(file_.handle(), 0) != 0) Fail(errno);
  if (::lseek(file_.handle(), 0, SEEK_SET) != 0) Fail(errno);
  written_ = 0;
  writeback_.Restart();
}

void TSafeSave::Commit() {
  // Room reserved beyond the end stays the file's until it is cut to its size.
  if (reserved_ > written_ && ::ftruncate(file_.handle(), written_) != 0) Fail(errno);
  // File systems that allocate late report a full disk or a failing one here, not at write();
  // QSaveFile syncs too but ignores what the sync says. Devices that can't sync say EINVAL.
  if (::fsync(file_.handle()) != 0 && errno != EINVAL) Fail(errno);
  errno = 0;
  const bool committed = file_.commit();
  // The rename or link that failed is the last call that can fail before commit() returns.
  const int error_number = errno;
  finished_ = true;
  if (!committed)
    throw TSaveError(path_, ReasonFor(error_number, file_.error(), file_.errorString()));
  if (readers_ == Readers::OwnerOnly) {
    struct stat status {};
    if (::stat(QFile::encodeName(path_).constData(), &status) != 0 ||
        (status.st_mode & kOthersBits) != 0)
      permissions_kept_ = false;
  }
}

void TSafeSave::Cancel() noexcept {
  if (finished_) return;
  finished_ = true;
  if (direct_) {
    // QSaveFile can't cancel a direct write: its commit() would keep the bytes so far, and its
    // destructor would try to delete the file. Empty the file, then close it through commit().
    static_cast<void>(::ftruncate(file_.handle(), 0));
  } else {
    file_.cancelWriting();
  }
  file_.commit();
}

void TSafeSave::Fail(int error_number) {
  const QString reason = ReasonFor(error_number);
  Cancel();
  throw TSaveError(path_, reason);
}

QString TSafeSave::Note() const {
  const QString name = QFileInfo(path_).fileName();
  QStringList notes;
  if (direct_) notes << QStringLiteral("文件夹不可写：已直接覆盖原文件 %1").arg(name);
  if (!permissions_kept_)
    notes << QStringLiteral("此处的文件系统不支持权限：其他用户也可能读取 %1").arg(name);
  return notes.join(QStringLiteral("；"));
}
