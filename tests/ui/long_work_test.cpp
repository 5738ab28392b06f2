// Long commands in the window: files that are not regular files refused at once, the memo's limit
// kept with a question instead of a crash, progress and cancel that leave the memos and the target
// file exactly as they were, a window that answers and closes while a command runs, and file to
// file conversion byte for byte. Runs offscreen on the Chinese system code page.
#include <sys/resource.h>
#include <sys/stat.h>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>

#include "Application.h"
#include "Memo.h"
#include "Unit1.h"
#include "base64.h"
#include "file_fixtures.h"
#include "message_box_capture.h"
#include "window_fixture.h"

namespace {

// Bytes enough that a command on them runs for several of the runner's ticks.
constexpr qsizetype kLongBytes = 12'000'000;

// Sparse files for the file commands to cancel: one a memo can take as Base64 text, and one of
// the size of a large file.
constexpr qint64 kSparseForMemo = qint64{256} << 20;
constexpr qint64 kSparseForFile = qint64{4} << 30;

void WriteSparse(const QString& path, qint64 size) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QVERIFY(file.resize(size));
}

// A line of text of the size of a long command's input.
QString LongText() {
  const QString words = QStringLiteral("Base64 文本转换 quick brown fox 加密解密 0123456789\r\n");
  QString text;
  text.reserve(kLongBytes);
  while (text.size() < kLongBytes)
    text += words;
  return text;
}

// Watches the window while a command runs: what it saw, and what it did once the command was
// running (its action, such as a click on "取消").
class CommandWatch : public QObject {
 public:
  // `act` comes at the `at_look`th look at the running command (the first comes at its start).
  CommandWatch(TForm1& form, std::function<void()> act, int at_look = 1)
      : form_(form), act_(std::move(act)), at_look_(at_look) {
    // At every turn of the event loop, so that the first look comes with the command's first tick.
    poll_.setInterval(0);
    connect(&poll_, &QTimer::timeout, this, [this] { Look(); });
    poll_.start();
  }

  bool acted = false;
  bool memos_read_only = true;
  bool commands_disabled = true;
  bool progress_shown = false;

 private:
  void Look() {
    auto* button3 = form_.findChild<QPushButton*>(QStringLiteral("Button3"));
    if (button3->isEnabled()) return;  // no command running
    for (const char* name : {"Memo1", "Memo2"}) {
      memos_read_only &= form_.findChild<TMemo*>(QString::fromLatin1(name))->isReadOnly();
    }
    commands_disabled &= !form_.findChild<QPushButton*>(QStringLiteral("Button4"))->isEnabled();
    for (QAction* action : form_.findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("加密文件…")) commands_disabled &= !action->isEnabled();
    }
    progress_shown |= form_.findChild<QProgressBar*>(QStringLiteral("Progress"))->isVisible();
    if (!acted && act_ && ++looks_ == at_look_) {
      acted = true;
      act_();
    }
  }

  TForm1& form_;
  std::function<void()> act_;
  int at_look_;
  int looks_ = 0;
  QTimer poll_;
};

}  // namespace

class LongWorkTest : public WindowFixture {
  Q_OBJECT

 private:
  QPushButton* Button(const char* name) const {
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  QStatusBar* Strip() const { return form->findChild<QStatusBar*>(QStringLiteral("StatusBar1")); }
  void DropFile(const QString& path) { Drop(Memo("Memo2"), {QUrl::fromLocalFile(path)}); }
  void ClickCancel() { form->findChild<QPushButton*>(QStringLiteral("Cancel"))->click(); }

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // A pipe would block the reader until someone writes to it, /dev/zero never ends, a folder has
  // no bytes: each is refused by name before anything is opened.
  void filesThatAreNotRegularAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    for (const QString& command : {QStringLiteral("drop"), QStringLiteral("加密文件并另存为…"),
                                   QStringLiteral("解密文件并另存为…")}) {
      QTest::addRow("named pipe, %s", qPrintable(command)) << command << "pipe";
      QTest::addRow("device, %s", qPrintable(command)) << command << "device";
    }
    // The file dialogs open a folder rather than choose it.
    QTest::addRow("folder, drop") << QStringLiteral("drop") << "folder";
  }
  void filesThatAreNotRegularAreRefusedAtOnce() {
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QString path;
    QString reason;
    if (kind == QStringLiteral("pipe")) {
      path = Path(QStringLiteral("pipe"));
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
      reason = QStringLiteral("这是一个命名管道，不是普通文件");
    } else if (kind == QStringLiteral("device")) {
      path = QStringLiteral("/dev/zero");
      reason = QStringLiteral("这是一个设备，不是普通文件");
    } else {
      path = Path(QStringLiteral("folder"));
      QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("folder")));
      reason = QStringLiteral("这是一个文件夹，不是文件");
    }
    Memo("Memo1")->SetExactText(u"one");
    Memo("Memo2")->SetExactText(u"two");
    const Dialogs seen = RunWithDialogs(
        [&] {
          if (command == QStringLiteral("drop")) {
            DropFile(path);
          } else {
            Action(command)->trigger();
          }
        },
        path);
    QCOMPARE(seen.boxes.size(), 1);
    QCOMPARE(seen.boxes[0].text,
             QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), reason));
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("one"));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList());
  }

  // A file whose Base64 text the memo can't hold is offered as a file instead; the memos stay.
  void aFileBeyondTheMemosLimitIsOfferedAsAFile() {
    const QByteArray bytes = RandomBytes(3000);
    Write(Path(QStringLiteral("big.bin")), bytes);
    Memo("Memo2")->SetCharacterLimit(2000);
    Memo("Memo1")->SetExactText(u"one");
    Memo("Memo2")->SetExactText(u"two");

    // Declined, nothing changes.
    const auto declined = CaptureMessageBox([&] { DropFile(Path(QStringLiteral("big.bin"))); });
    QVERIFY(declined.has_value());
    QCOMPARE(declined->icon, QMessageBox::Question);
    QVERIFY2(declined->text.startsWith(QStringLiteral("文本过大：文本框最多容纳 2 000 个字符")),
             qPrintable(declined->text));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));

    // Taken, the Base64 text goes into the file chosen.
    const QString target = Path(QStringLiteral("big.b64"));
    const Dialogs taken =
        RunWithDialogs([&] { DropFile(Path(QStringLiteral("big.bin"))); }, target);
    QCOMPARE(QFileInfo(taken.proposed).fileName(), QStringLiteral("big.bin.b64"));
    QCOMPARE(Contents(target), Base64Of(bytes).toLatin1());
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("one"));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));
  }

  // Every road into a memo keeps the limit, with a message and the memo as it was.
  void commandsAndPastesKeepTheLimit() {
    Memo("Memo1")->SetExactText(QString(3000, u'x'));
    Memo("Memo2")->SetExactText(u"two");
    Memo("Memo2")->SetCharacterLimit(2000);
    const auto encoded = CaptureMessageBox([&] {
      QMetaObject::invokeMethod(Button("Button3"), "click", Qt::QueuedConnection);
      QCoreApplication::processEvents();
    });
    QVERIFY(encoded.has_value());
    QVERIFY2(encoded->text.startsWith(QStringLiteral("文本过大")), qPrintable(encoded->text));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));

    QApplication::clipboard()->setText(QString(2500, u'y'));
    const auto pasted = CaptureMessageBox([&] {
      QMetaObject::invokeMethod(Memo("Memo2"), "paste", Qt::QueuedConnection);
      QCoreApplication::processEvents();
    });
    QVERIFY(pasted.has_value());
    QVERIFY2(pasted->text.startsWith(QStringLiteral("文本过大")), qPrintable(pasted->text));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));
  }

  // A text needs memory besides room: a large one the machine can't hold is refused up front,
  // rather than left to the system, which would end the program once memory is overcommitted.
  void aTextTheMachineCantHoldIsRefused() {
    const auto free_memory = [](qint64 bytes) {
      return [bytes]() -> std::optional<qint64> { return bytes; };
    };
    const qsizetype million = 1'000'000;
    CheckRoomForText(100 * million, 100 * million, kMemoCharacterLimit,
                     free_memory(qint64{8} << 30));
    try {
      CheckRoomForText(100 * million, 100 * million, kMemoCharacterLimit,
                       free_memory(qint64{512} << 20));
      QFAIL("no refusal");
    } catch (const TextTooLarge& refused) {
      QVERIFY2(refused.Message().startsWith(QStringLiteral("内存不足：这段文本需要约")),
               qPrintable(refused.Message()));
    }
    // Small texts are not worth a look at the system's memory.
    CheckRoomForText(1000, 1000, kMemoCharacterLimit, free_memory(0));
  }

  // A cancel, whenever it comes, leaves both memos and every file exactly as they were.
  void aCancelLeavesEverythingAsItWas_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("by_escape");
    QTest::addColumn<int>("at_look");
    for (const char* command : {"加密", "解密", "paste", "加密文件…", "将解密结果另存为…",
                                "加密文件并另存为…", "解密文件并另存为…"}) {
      QTest::addRow("%s, 取消 at once", command) << QString::fromUtf8(command) << false << 1;
    }
    // Once the memo is being filled anew, past the point where the old text is kept for undo.
    for (const char* command : {"加密", "解密", "paste", "加密文件…"}) {
      QTest::addRow("%s, 取消 later", command) << QString::fromUtf8(command) << false << 3;
    }
    QTest::addRow("加密, Esc") << QStringLiteral("加密") << true << 1;
    QTest::addRow("加密文件…, Esc") << QStringLiteral("加密文件…") << true << 3;
  }
  void aCancelLeavesEverythingAsItWas() {
    QFETCH(QString, command);
    QFETCH(bool, by_escape);
    QFETCH(int, at_look);
    const QByteArray bytes = RandomBytes(kLongBytes);
    const QString base64 = Base64Of(bytes);
    if (command.startsWith(QStringLiteral("加密文件")) ||
        command.startsWith(QStringLiteral("解密文件"))) {
      // A file command converts 12 MB before the window turns its loop once on a fast machine:
      // its files are sparse, as long as the command may take, so that the cancel always comes
      // while it runs, at no cost of disk. Zeros are stray bytes to the decoder, which it reads
      // through to the end.
      const qint64 size = command == QStringLiteral("加密文件…") ? kSparseForMemo : kSparseForFile;
      WriteSparse(Path(QStringLiteral("in.bin")), size);
      WriteSparse(Path(QStringLiteral("in.b64")), size);
    } else {
      Write(Path(QStringLiteral("in.bin")), bytes);
      Write(Path(QStringLiteral("in.b64")), base64.toLatin1());
    }
    Write(Path(QStringLiteral("out.bin")), "old contents");
    const QString text1 = command == QStringLiteral("加密") ? LongText() : QStringLiteral("one");
    const QString text2 = command == QStringLiteral("加密") ? QStringLiteral("two") : base64;
    Memo("Memo1")->SetExactText(text1);
    Memo("Memo2")->SetExactText(text2);
    QApplication::clipboard()->setText(LongText());
    const QStringList files = QDir(folder->path()).entryList(QDir::Files);
    const int undo_steps1 = Memo("Memo1")->document()->availableUndoSteps();
    const int undo_steps2 = Memo("Memo2")->document()->availableUndoSteps();

    CommandWatch watch(
        *form,
        [&] {
          if (by_escape) {
            // A window system gives the window its activation back when a file dialog closes;
            // the offscreen one leaves no window active, and Esc would reach no shortcut.
            QApplication::setActiveWindow(form.get());
            QTest::keyClick(form.get(), Qt::Key_Escape);
          } else {
            ClickCancel();
          }
        },
        at_look);
    const QString target = Path(QStringLiteral("out.bin"));
    RunWithFileDialogs(
        [&] {
          if (command == QStringLiteral("加密")) {
            Button("Button3")->click();
          } else if (command == QStringLiteral("解密")) {
            Button("Button4")->click();
          } else if (command == QStringLiteral("paste")) {
            Memo("Memo2")->paste();
          } else {
            Action(command)->trigger();
          }
        },
        command.startsWith(QStringLiteral("加密文件"))
            ? QStringList{Path(QStringLiteral("in.bin")), target}
        : command.startsWith(QStringLiteral("解密文件"))
            ? QStringList{Path(QStringLiteral("in.b64")), target}
            : QStringList{target});
    QVERIFY(watch.acted);
    QVERIFY(Memo("Memo1")->ExactText() == text1);
    QVERIFY(Memo("Memo2")->ExactText() == text2);
    QCOMPARE(Contents(Path(QStringLiteral("out.bin"))), QByteArray("old contents"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), files);
    // Their undo histories are as they were too, however far the new text had come.
    QCOMPARE(Memo("Memo1")->document()->availableUndoSteps(), undo_steps1);
    QCOMPARE(Memo("Memo2")->document()->availableUndoSteps(), undo_steps2);
  }

  // While a command runs the window answers: its memos are read-only and take no drop, the other
  // commands are disabled, progress shows, and 退出 cancels the command and closes the window.
  void theWindowAnswersWhileACommandRuns() {
    // Bytes that start as a picture, so that a context menu would offer "复制为图像".
    const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    const QByteArray bytes = png_signature + RandomBytes(4 * kLongBytes);
    Write(Path(QStringLiteral("in.bin")), bytes);
    Write(Path(QStringLiteral("other.bin")), "dropped while busy");
    Memo("Memo2")->SetExactText(Base64Of(png_signature + RandomBytes(100)));
    bool copy_image_offered = false;
    CommandWatch watch(*form, [&] {
      DropFile(Path(QStringLiteral("other.bin")));
      emit Memo("Memo1")->ContextMenuOpening();
      copy_image_offered = Action(QStringLiteral("复制为图像"))->isEnabled();
    });
    QStringList messages;
    connect(Strip(), &QStatusBar::messageChanged, this,
            [&](const QString& message) { messages << message; });
    RunWithDialogs([&] { DropFile(Path(QStringLiteral("in.bin"))); }, QString());
    QVERIFY2(!messages.join(u'\n').contains(QStringLiteral("other.bin")),
             qPrintable(messages.join(u'\n')));
    QVERIFY(watch.memos_read_only);
    QVERIFY(watch.commands_disabled);
    QVERIFY(!copy_image_offered);
    QVERIFY(watch.progress_shown);
    QVERIFY(Memo("Memo2")->ExactText() == Base64Of(bytes));
    QVERIFY(!Memo("Memo2")->isReadOnly());
    QVERIFY(Button("Button3")->isEnabled());
    QVERIFY(!form->findChild<QProgressBar*>(QStringLiteral("Progress"))->isVisible());

    Memo("Memo1")->SetExactText(LongText());
    CommandWatch exit(*form, [&] { Button("Button1")->click(); });
    Button("Button3")->click();
    QVERIFY(exit.acted);
    QTRY_VERIFY(!form->isVisible());
  }

  // Both ways, in every format, byte for byte; wrappers are read as 解密 reads them.
  void fileConversionsAreByteForByte_data() { AddFormatRows(); }
  void fileConversionsAreByteForByte() {
    const codec::Base64Format format = ChooseRowFormat();
    // The conversion reads 933 888 bytes (16 384 lines) at a time: a piece short of one, one
    // whole, one and a byte, and a couple of pieces and a byte.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("\0", 1), RandomBytes(933'887), RandomBytes(933'888),
          RandomBytes(933'889), RandomBytes(2 * 933'888 + 1), RandomBytes(3'000'017)}) {
      Write(Path(QStringLiteral("in.bin")), bytes);
      const Dialogs encoded =
          RunWithFileDialogs([&] { Action(QStringLiteral("加密文件并另存为…"))->trigger(); },
                             {Path(QStringLiteral("in.bin")), Path(QStringLiteral("in.b64"))});
      QCOMPARE(encoded.proposed, Path(QStringLiteral("in.bin.b64")));
      QCOMPARE(encoded.boxes.size(), 0);
      QCOMPARE(Contents(Path(QStringLiteral("in.b64"))), Base64Of(bytes, format).toLatin1());
      const Dialogs decoded =
          RunWithFileDialogs([&] { Action(QStringLiteral("解密文件并另存为…"))->trigger(); },
                             {Path(QStringLiteral("in.b64")), Path(QStringLiteral("out.bin"))});
      QCOMPARE(decoded.boxes.size(), 0);
      QCOMPARE(Contents(Path(QStringLiteral("out.bin"))), bytes);
      QCOMPARE(Memo("Memo1")->ExactText(), QString());
      QCOMPARE(Memo("Memo2")->ExactText(), QString());
      for (const char* name : {"in.b64", "out.bin"})
        QVERIFY(QFile::remove(Path(name)));
    }
  }

  // A conversion whose text runs over the file size limit a few pieces in, on the thread that
  // writes, fails as a full disk would: the old file stays whole, no temporary file is left, and
  // the system's reason is named.
  void aConversionFailingPartWayLeavesTheOldFile() {
    Write(Path(QStringLiteral("in.bin")), RandomBytes(3 * 933'888 + 5));
    const QString target = Path(QStringLiteral("out.b64"));
    Write(target, "old contents");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = 2 * 1024 * 1024 + 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    const Dialogs encoded =
        RunWithFileDialogs([&] { Action(QStringLiteral("加密文件并另存为…"))->trigger(); },
                           {Path(QStringLiteral("in.bin")), target});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    QVERIFY(!encoded.boxes.isEmpty());
    QCOMPARE(encoded.boxes.back().text,
             QStringLiteral("无法保存文件“out.b64”：文件超过了允许的最大大小"));
    QCOMPARE(Contents(target), QByteArray("old contents"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("in.bin"), QStringLiteral("out.b64")}));
    QCOMPARE(Memo("Memo2")->ExactText(), QString());
  }

  // PEM in, DER out, named by its label; a private key is readable by its owner only, through
  // the conversion and through "将解密结果另存为…" alike, even over a file others could read.
  void pemDecodesToDerAndKeysStayPrivate() {
    const QByteArray der = QByteArray::fromHex("3082010a0201003010") + RandomBytes(300);
    const QString body = Base64Of(der);
    Write(Path(QStringLiteral("cert.pem")),
          ("-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----\n").toLatin1());
    const Dialogs certificate =
        RunWithFileDialogs([&] { Action(QStringLiteral("解密文件并另存为…"))->trigger(); },
                           {Path(QStringLiteral("cert.pem")), Path(QStringLiteral("cert.der"))});
    QCOMPARE(QFileInfo(certificate.proposed).fileName(), QStringLiteral("解密结果.cer"));
    QCOMPARE(Contents(Path(QStringLiteral("cert.der"))), der);
    QVERIFY(QFileInfo(Path(QStringLiteral("cert.der"))).permissions() & QFile::ReadOther);

    const QString key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\n") + body + "\n-----END PRIVATE KEY-----\n";
    Write(Path(QStringLiteral("key.pem")), key.toLatin1());
    for (const QString& name : {QStringLiteral("key.der"), QStringLiteral("saved.der")}) {
      Write(Path(name), "readable by all");
      QVERIFY(QFile::setPermissions(
          Path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    RunWithFileDialogs([&] { Action(QStringLiteral("解密文件并另存为…"))->trigger(); },
                       {Path(QStringLiteral("key.pem")), Path(QStringLiteral("key.der"))});
    Memo("Memo2")->SetExactText(key);
    RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); },
                   Path(QStringLiteral("saved.der")));
    for (const QString& name : {QStringLiteral("key.der"), QStringLiteral("saved.der")}) {
      QCOMPARE(Contents(Path(name)), der);
      const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
      QCOMPARE(QFileInfo(Path(name)).permissions() & others, QFile::Permissions());
    }
  }

  // A message longer than the strip ends in "…"; the tooltip keeps it whole.
  void longMessagesAreElidedInTheStrip() {
    const QString name = QString(70, u'长') + QStringLiteral(".bin");
    Write(Path(name), "abc");
    DropFile(Path(name));
    const QString whole = Strip()->toolTip();
    QVERIFY2(whole.startsWith(QStringLiteral("已加密文件 ") + name), qPrintable(whole));
    QVERIFY2(Strip()->currentMessage().endsWith(u'…'), qPrintable(Strip()->currentMessage()));
    QVERIFY(whole.startsWith(Strip()->currentMessage().chopped(1)));
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  LongWorkTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "long_work_test.moc"
