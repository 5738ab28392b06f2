// Saving through TSafeSave under the conditions that break saves: a full disk or a file size
// limit, a name too long for the temporary file, a missing folder, a read-only folder, a cancel
// part-way, and bytes that must stay private. Each failure must name its real reason and leave
// the folder exactly as it was.
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "SafeSave.h"

namespace {

QByteArray Bytes(qsizetype length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 7919 + i / 3) & 0xFF);
  return bytes;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Write(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
  file.close();
  QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t Mode(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

std::span<const std::uint8_t> Span(const QByteArray& bytes, qsizetype from, qsizetype length) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()) + from,
          static_cast<std::size_t>(length)};
}

// Saves `bytes` in three pieces, as a decoder hands them over; the failure, if any.
std::optional<TSaveError> Save(const QString& path, const QByteArray& bytes,
                               TSafeSave::Readers readers = TSafeSave::Readers::Usual,
                               QString* note = nullptr) {
  try {
    TSafeSave save(path, readers);
    const qsizetype third = bytes.size() / 3;
    save.Write(Span(bytes, 0, third));
    save.Write(Span(bytes, third, third));
    save.Write(Span(bytes, 2 * third, bytes.size() - 2 * third));
    save.Commit();
    if (note != nullptr) *note = save.Note();
  } catch (const TSaveError& failure) {
    return failure;
  }
  return std::nullopt;
}

// A file size limit on this process: writes beyond it fail as on a full disk, for any user. The
// kernel signals SIGXFSZ first, which must be ignored, as the program ignores it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// A 64 KiB tmpfs on `folder`, in a mount namespace of this process's own so that nothing outside
// sees it. Needs root with CAP_SYS_ADMIN, which containers seldom grant.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder)) {
    static const bool own_namespace =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    mounted_ =
        own_namespace && ::mount("quorvane-test", folder_.constData(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  QByteArray folder_;
  bool mounted_ = false;
};

// A folder its user may not write to, holding a file they may. Root may write anywhere, so as root
// the folder and file go to "nobody" and the saves run with nobody's effective user id, which
// root can take and give back (CAP_SETUID, granted in containers too).
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder)) {
    ::chmod(folder_.constData(), 0555);
  }
  ~ReadOnlyFolder() {
    Leave();
    ::chmod(folder_.constData(), 0755);
  }
  // Gives `files` and the folder to the user the saves run as; false when that can't be done.
  bool Enter(const QStringList& files) {
    if (::geteuid() != 0) return true;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
    // The folders above must let nobody through.
    ::chmod(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(folder_)).absolutePath()), 0755);
    bool given = ::chown(folder_.constData(), user, static_cast<gid_t>(-1)) == 0;
    for (const QString& file : files)
      given =
          given && ::chown(QFile::encodeName(file).constData(), user, static_cast<gid_t>(-1)) == 0;
    entered_ = given && ::seteuid(user) == 0;
    return entered_;
  }
  void Leave() {
    if (entered_) QCOMPARE(::seteuid(0), 0);
    entered_ = false;
  }

 private:
  QByteArray folder_;
  bool entered_ = false;
};

}  // namespace

class SafeSaveTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> temporary;
  QString Path(const QString& name) const { return temporary->filePath(name); }

 private slots:
  void init() {
    temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary->isValid());
  }
  void cleanup() { temporary.reset(); }

  void savesAreByteForByteAndReplaceTheOldFile() {
    const QString target = Path(QStringLiteral("out.bin"));
    for (const QByteArray& bytes : {Bytes(200'003), QByteArray(), QByteArray("\0", 1)}) {
      QString note = QStringLiteral("unset");
      QVERIFY(!Save(target, bytes, TSafeSave::Readers::Usual, &note).has_value());
      QCOMPARE(Contents(target), bytes);
      QCOMPARE(note, QString());
    }
    QCOMPARE(Entries(temporary->path()), QStringList{QStringLiteral("out.bin")});
  }

  // Room reserved for a file is a hint: more or less than the file turns out to need, the file
  // holds its bytes alone, and room it did not use goes back to the disk.
  void reservedRoomChangesNothingButSpeed() {
    const QString target = Path(QStringLiteral("out.bin"));
    const QByteArray bytes = Bytes(10'000);
    for (const qint64 reserve : {qint64{0}, qint64{4096}, qint64{10'000}, qint64{64} << 20}) {
      TSafeSave save(target);
      save.Reserve(reserve);
      save.Write(Span(bytes, 0, bytes.size()));
      save.Commit();
      QCOMPARE(Contents(target), bytes);
      struct stat status {};
      QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
      QVERIFY2(status.st_blocks * 512 < (qint64{1} << 20), qPrintable(QString::number(reserve)));
    }
    QCOMPARE(Entries(temporary->path()), QStringList{QStringLiteral("out.bin")});
  }

  // The failure names its reason, and the folder is as it was: the old file whole, no temporary.
  void failuresNameTheirReasonAndChangeNothing_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file size limit") << ""
                                     << "kept.bin"
                                     << "文件超过了允许的最大大小";
    QTest::newRow("full disk") << "small"
                               << "kept.bin"
                               << "磁盘空间不足";
    // The temporary file's name is the target's and seven more characters.
    QTest::newRow("name too long") << "" << QString(250, u'a') << "文件名太长";
    QTest::newRow("folder gone") << "gone"
                                 << "new.bin"
                                 << "文件夹不存在";
    QTest::newRow("a folder") << ""
                              << "sub"
                              << "这是一个文件夹";
  }
  void failuresNameTheirReasonAndChangeNothing() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString place = folder.isEmpty() ? temporary->path() : Path(folder);
    std::optional<SmallDisk> disk;
    if (folder == QStringLiteral("small")) {
      QVERIFY(QDir().mkdir(place));
      disk.emplace(place);
      if (!disk->Mounted()) QSKIP("mounting a tmpfs needs root with CAP_SYS_ADMIN");
    }
    if (folder != QStringLiteral("gone")) {
      QVERIFY(QDir().mkpath(place + QStringLiteral("/sub")));
      if (name != QStringLiteral("sub")) Write(place + u'/' + name, "old contents");
    }
    const QStringList before = Entries(place);
    std::optional<TSaveError> failure;
    {
      std::optional<FileSizeLimit> limit;
      if (QByteArray(QTest::currentDataTag()) == "file size limit") limit.emplace(64 * 1024);
      failure = Save(place + u'/' + name, Bytes(200'000));
    }
    QVERIFY(failure.has_value());
    QCOMPARE(failure->Reason(), reason);
    QCOMPARE(failure->Message(), QStringLiteral("无法保存文件“%1”：%2").arg(name, reason));
    QCOMPARE(QString::fromUtf8(failure->what()), failure->Message());
    QCOMPARE(Entries(place), before);
    if (name != QStringLiteral("sub") && folder != QStringLiteral("gone"))
      QCOMPARE(Contents(place + u'/' + name), QByteArray("old contents"));
  }

  void aFileInAReadOnlyFolderIsOverwrittenInPlace() {
    const QString folder = Path(QStringLiteral("locked"));
    const QString target = folder + QStringLiteral("/kept.bin");
    QVERIFY(QDir().mkdir(folder));
    Write(target, "old contents");
    const QByteArray bytes = Bytes(100'000);
    ReadOnlyFolder locked(folder);
    if (!locked.Enter({target})) QSKIP("as root, saving as nobody needs CAP_SETUID and CAP_CHOWN");
    QString note;
    const std::optional<TSaveError> failure = Save(target, bytes, TSafeSave::Readers::Usual, &note);
    // A new file needs the folder: that fails with the folder's reason.
    const std::optional<TSaveError> refused = Save(folder + QStringLiteral("/new.bin"), bytes);
    locked.Leave();
    QVERIFY2(!failure.has_value(), failure ? failure->what() : "");
    QCOMPARE(note, QStringLiteral("文件夹不可写：已直接覆盖原文件 kept.bin"));
    QCOMPARE(Contents(target), bytes);
    QCOMPARE(Mode(target), mode_t{0644});
    QVERIFY(refused.has_value());
    QCOMPARE(refused->Reason(), QStringLiteral("权限被拒绝"));
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("kept.bin")});
  }

  void privateBytesAreForTheOwnerOnly_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("read_only_folder");
    QTest::newRow("new file") << false << false;
    QTest::newRow("over a 0644 file") << true << false;
    QTest::newRow("over a 0644 file in a read-only folder") << true << true;
  }
  void privateBytesAreForTheOwnerOnly() {
    QFETCH(bool, existing);
    QFETCH(bool, read_only_folder);
    const QString folder = Path(QStringLiteral("keys"));
    const QString target = folder + QStringLiteral("/id.key");
    QVERIFY(QDir().mkdir(folder));
    if (existing) Write(target, "old contents", 0644);
    const QByteArray key = Bytes(3000);
    std::optional<ReadOnlyFolder> locked;
    if (read_only_folder) {
      locked.emplace(folder);
      if (!locked->Enter({target}))
        QSKIP("as root, saving as nobody needs CAP_SETUID and CAP_CHOWN");
    }
    std::optional<TSaveError> failure;
    mode_t before_writing = 0;
    try {
      TSafeSave save(target, TSafeSave::Readers::OwnerOnly);
      // In place, the file is visible: others must lose it before the first byte.
      if (read_only_folder) before_writing = Mode(target);
      save.Write(Span(key, 0, key.size()));
      save.Commit();
    } catch (const TSaveError& error) {
      failure = error;
    }
    if (locked) locked->Leave();
    QVERIFY2(!failure.has_value(), failure ? failure->what() : "");
    QCOMPARE(Contents(target), key);
    QCOMPARE(Mode(target), mode_t{0600});
    if (read_only_folder) QCOMPARE(before_writing, mode_t{0600});
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("id.key")});
  }

  // A cancel, by Cancel() or by not committing, leaves no new file and an old one as it was.
  void aCancelLeavesNoFileAndTheOldOneUntouched_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("explicit_cancel");
    QTest::newRow("new file, Cancel()") << false << true;
    QTest::newRow("new file, no commit") << false << false;
    QTest::newRow("old file, Cancel()") << true << true;
    QTest::newRow("old file, no commit") << true << false;
  }
  void aCancelLeavesNoFileAndTheOldOneUntouched() {
    QFETCH(bool, existing);
    QFETCH(bool, explicit_cancel);
    const QString target = Path(QStringLiteral("kept.bin"));
    if (existing) Write(target, "old contents");
    const QByteArray bytes = Bytes(50'000);
    {
      TSafeSave save(target);
      save.Write(Span(bytes, 0, bytes.size()));
      if (explicit_cancel) {
        save.Cancel();
        save.Cancel();  // twice is once
      }
    }
    QCOMPARE(Entries(temporary->path()),
             existing ? QStringList{QStringLiteral("kept.bin")} : QStringList{});
    if (existing) QCOMPARE(Contents(target), QByteArray("old contents"));
  }

  // In place, the old bytes are gone once the file is opened: a cancel leaves it empty rather
  // than holding part of the new bytes.
  void aCancelledDirectWriteLeavesAnEmptyFile() {
    const QString folder = Path(QStringLiteral("locked"));
    const QString target = folder + QStringLiteral("/kept.bin");
    QVERIFY(QDir().mkdir(folder));
    Write(target, "old contents");
    ReadOnlyFolder locked(folder);
    if (!locked.Enter({target})) QSKIP("as root, saving as nobody needs CAP_SETUID and CAP_CHOWN");
    bool direct = false;
    {
      TSafeSave save(target);
      direct = save.DirectWrite();
      const QByteArray bytes = Bytes(50'000);
      save.Write(Span(bytes, 0, bytes.size()));
    }
    locked.Leave();
    QVERIFY(direct);
    QCOMPARE(Contents(target), QByteArray());
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("kept.bin")});
  }

  void aRestartDropsTheBytesWrittenSoFar() {
    const QString target = Path(QStringLiteral("out.bin"));
    TSafeSave save(target);
    const QByteArray first = Bytes(70'000);
    save.Write(Span(first, 0, first.size()));
    save.Restart();
    save.Write(Span(QByteArray("again"), 0, 5));
    save.Commit();
    QCOMPARE(Contents(target), QByteArray("again"));
  }
};

QTEST_GUILESS_MAIN(SafeSaveTest)

#include "safe_save_test.moc"
