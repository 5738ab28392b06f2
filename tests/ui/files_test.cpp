// Files in and out through the window: "加密文件…" and drops into the lower memo,
// "将解密结果另存为…" out of it, both byte for byte in every format; the clipboard commands; and
// failures that leave both memos and the target file as they were. The file dialogs are driven as a
// user would drive them. Runs offscreen on the Chinese system code page.
#include <sys/resource.h>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <vector>

#include "../fixtures/der_cases.h"
#include "../fixtures/inflate_cases.h"
#include "Application.h"
#include "ContentType.h"
#include "Memo.h"
#include "Unit1.h"
#include "base64.h"
#include "file_fixtures.h"
#include "message_box_capture.h"
#include "window_fixture.h"

namespace {

QByteArray SmallPng() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

class FilesTest : public WindowFixture {
  Q_OBJECT

 private:
  QString Status() const {
    return form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage();
  }
  // Opens a memo's context menu as a right click does and closes it again.
  void OpenContextMenu(TMemo* memo) {
    QTimer::singleShot(50, this, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            memo->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(memo->viewport(), &event);
  }

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void filesGoOutAndComeBackByteForByteInEveryFormat_data() { AddFormatRows(); }
  void filesGoOutAndComeBackByteForByteInEveryFormat() {
    const codec::Base64Format format = ChooseRowFormat();
    for (const QByteArray& bytes : {SmallPng(), RandomBytes(100'003), QByteArray("\0", 1)}) {
      Write(Path(QStringLiteral("in.bin")), bytes);
      Memo("Memo1")->SetExactText(u"上面的文字");
      Memo("Memo2")->SetExactText(u"before");
      const Dialogs opened = RunWithDialogs([&] { Action(QStringLiteral("加密文件…"))->trigger(); },
                                            Path(QStringLiteral("in.bin")));
      QCOMPARE(opened.caption, QStringLiteral("加密文件"));
      QCOMPARE(Memo("Memo2")->ExactText(), Base64Of(bytes, format));
      QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("上面的文字"));

      const QString out = Path(QStringLiteral("out.bin"));
      const Dialogs saved =
          RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); }, out);
      QCOMPARE(saved.caption, QStringLiteral("将解密结果另存为"));
      QCOMPARE(Contents(out), bytes);
      QVERIFY(QFile::remove(out));

      // One undoable step.
      Memo("Memo2")->undo();
      QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("before"));
    }
  }

  // The memo is read a piece at a time; a wrapper far into the text starts the reading again.
  void wrappersFarIntoTheTextAreReadAsWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray bytes = RandomBytes(120'000);
    QString escaped = Base64Of(bytes, {codec::Base64Format::Lines::Unwrapped, {}});
    escaped.insert(100'000, QStringLiteral("\\n"));
    QTest::newRow("escape") << escaped << bytes;
    const QString pem = QStringLiteral("# ") + QString(70'000, u'.') +
                        QStringLiteral("\n-----BEGIN CERTIFICATE-----\r\n") + Base64Of(bytes) +
                        QStringLiteral("\r\n-----END CERTIFICATE-----\r\n");
    QTest::newRow("PEM") << pem << bytes;
    // A form is read only whole: the bytes of a mail part, of a document's value.
    const QString part = QStringLiteral(
                             "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
                             "base64\r\n\r\n") +
                         Base64Of(bytes);
    QTest::newRow("mail part") << part << bytes;
    const QString document = QStringLiteral("{\"name\": \"a.bin\", \"data\": \"") +
                             Base64Of(bytes, {codec::Base64Format::Lines::Unwrapped, {}}) +
                             QStringLiteral("\"}");
    QTest::newRow("JSON document") << document << bytes;
  }
  void wrappersFarIntoTheTextAreReadAsWhole() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    Memo("Memo2")->SetExactText(text);
    const QString out = Path(QStringLiteral("out.bin"));
    RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); }, out);
    QCOMPARE(Contents(out), bytes);
  }

  void statusSaysWhatWasEncodedAndSaved() {
    const QByteArray png = SmallPng();
    Write(Path(QStringLiteral("photo.png")), png);
    RunWithDialogs([&] { Action(QStringLiteral("加密文件…"))->trigger(); },
                   Path(QStringLiteral("photo.png")));
    QCOMPARE(Status(), QStringLiteral("已加密文件 photo.png（PNG 图像，%1 字节）").arg(png.size()));
    const Dialogs saved =
        RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); },
                       Path(QStringLiteral("copy.png")));
    // The dialog proposes a name with the bytes' own suffix, in the last dialog's folder.
    QCOMPARE(saved.proposed, Path(QStringLiteral("解密结果.png")));
    QCOMPARE(Status(), QStringLiteral("已保存 copy.png（PNG 图像，%1 字节）").arg(png.size()));
  }

  void saveProposesTheSuffixOfTheBytesOrOfTheirWrapper_data() {
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << Base64Of(SmallPng()) << "解密结果.png";
    QTest::newRow("PDF") << Base64Of("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") << "解密结果.pdf";
    QTest::newRow("gzip") << Base64Of(QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8))
                          << "解密结果.gz";
    QTest::newRow("text") << Base64Of("plain words\r\n") << "解密结果.txt";
    QTest::newRow("unknown") << Base64Of(QByteArray("\x01\x02\x03\xFF", 4)) << "解密结果.bin";
    QTest::newRow("PEM certificate")
        << "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----"
        << "解密结果.cer";
    // The database sees no type in DER and no tar inside a gzip: the content tells them.
    QTest::newRow("DER certificate") << Base64Of(Bytes(fixtures::kCertificate)) << "解密结果.cer";
    QTest::newRow("DER private key") << Base64Of(Bytes(fixtures::kPkcs8Key)) << "解密结果.key";
    QTest::newRow("PEM RSA private key")
        << "-----BEGIN RSA PRIVATE KEY-----\n" + Base64Of(Bytes(fixtures::kPkcs1RsaKey)) +
               "\n-----END RSA PRIVATE KEY-----"
        << "解密结果.key";
    QTest::newRow("PKCS#7") << Base64Of(Bytes(fixtures::kChainPkcs7)) << "解密结果.p7b";
    QTest::newRow("PKCS#12") << Base64Of(Bytes(fixtures::kPkcs12)) << "解密结果.p12";
    QTest::newRow("certification request")
        << Base64Of(Bytes(fixtures::kCertificateRequest)) << "解密结果.csr";
    QTest::newRow("tar.gz") << Base64Of(Bytes(fixtures::kTarGz)) << "解密结果.tar.gz";
    QTest::newRow("data URI") << "data:image/gif;base64,R0lGODlh"
                              << "解密结果.gif";
    QTest::newRow("data URI in HTML") << "<img src=\"data:image/gif;base64,R0lGODlh\">"
                                      << "解密结果.gif";
    QTest::newRow("mail part")
        << "Content-Type: image/gif; name=\"a.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "R0lGODlh"
        << "解密结果.gif";
    // Longer than the start that is otherwise enough to tell the type: read whole.
    QTest::newRow("long JSON document")
        << QStringLiteral("{\"note\": \"%1\", \"png\": \"%2\"}")
               .arg(QString(100'000, u'中'),
                    Base64Of(SmallPng(), {codec::Base64Format::Lines::Unwrapped, {}}))
        << "解密结果.png";
  }
  void saveProposesTheSuffixOfTheBytesOrOfTheirWrapper() {
    QFETCH(QString, base64);
    QFETCH(QString, name);
    Memo("Memo2")->SetExactText(base64);
    const Dialogs saved =
        RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); }, {});
    QCOMPARE(QFileInfo(saved.proposed).fileName(), name);
  }

  void statusNamesWhatOnlyTheContentShows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    QTest::newRow("DER certificate") << Base64Of(Bytes(fixtures::kCertificate)) << "X.509 证书";
    QTest::newRow("PEM bundle") << Base64Of(QByteArray(
                                       fixtures::kChainPem.data(),
                                       static_cast<qsizetype>(fixtures::kChainPem.size())))
                                << "X.509 证书 ×2";
    QTest::newRow("pasted PEM chain")
        << QString::fromLatin1(fixtures::kChainPem.data(),
                               static_cast<qsizetype>(fixtures::kChainPem.size()))
        << "X.509 证书 ×2";
    QTest::newRow("PKCS#7 chain") << Base64Of(Bytes(fixtures::kChainPkcs7)) << "PKCS#7 文件 ×2";
    QTest::newRow("public key") << Base64Of(Bytes(fixtures::kPublicKey)) << "公钥";
    QTest::newRow("tar.gz") << Base64Of(Bytes(fixtures::kTarGz)) << "Tar 归档文件（gzip 压缩）";
    // The database's Chinese for zlib names another format.
    QTest::newRow("zlib") << Base64Of(Bytes(fixtures::kZlib)) << "zlib 压缩数据";
  }
  void statusNamesWhatOnlyTheContentShows() {
    QFETCH(QString, text);
    QFETCH(QString, description);
    Memo("Memo2")->SetExactText(text);
    RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); },
                   Path(QStringLiteral("out.bin")));
    const QString expected = QStringLiteral("已保存 out.bin（%1，").arg(description);
    QVERIFY2(Status().startsWith(expected), qPrintable(Status()));
  }

  // Where the database describes a type in English, a Chinese sentence takes a name of ours.
  void descriptionsStayChineseInAnotherLanguage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("description");
    QTest::newRow("certificate") << Bytes(fixtures::kCertificate) << "X.509 证书";
    QTest::newRow("private key") << Bytes(fixtures::kPkcs8Key) << "私钥";
    QTest::newRow("gzip") << Bytes(fixtures::kGzip) << "gzip 压缩数据";
    QTest::newRow("PNG") << SmallPng() << "PNG 文件";
  }
  void descriptionsStayChineseInAnotherLanguage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, description);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    Memo("Memo2")->SetExactText(Base64Of(bytes));
    RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); },
                   Path(QStringLiteral("out.bin")));
    QCOMPARE(Status(),
             QStringLiteral("已保存 out.bin（%1，%2）")
                 .arg(description, ByteCountText(static_cast<std::size_t>(bytes.size()))));
  }

  void aDroppedFileIsEncodedAndSeveralAreRefused() {
    const QByteArray bytes = RandomBytes(5000);
    Write(Path(QStringLiteral("a.bin")), bytes);
    Write(Path(QStringLiteral("b.bin")), bytes);
    for (TMemo* memo : {Memo("Memo1"), Memo("Memo2")}) {
      Memo("Memo2")->SetExactText(u"before");
      Drop(memo, {QUrl::fromLocalFile(Path(QStringLiteral("a.bin")))});
      QCOMPARE(Memo("Memo2")->ExactText(), Base64Of(bytes));
      QCOMPARE(Memo("Memo1")->ExactText(), QString());
    }
    Memo("Memo2")->SetExactText(u"before");
    const auto shown = CaptureMessageBox([&] {
      Drop(Memo("Memo2"), {QUrl::fromLocalFile(Path(QStringLiteral("a.bin"))),
                           QUrl::fromLocalFile(Path(QStringLiteral("b.bin")))});
    });
    QVERIFY(shown.has_value());
    QCOMPARE(shown->title, QStringLiteral("Quorvane"));
    QVERIFY(shown->text.contains(QStringLiteral("一次只能加密一个文件")));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("before"));
  }

  void aTextDropStaysATextDrop() {
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    Drop(Memo("Memo1"), &data);
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("dropped"));
    QCOMPARE(Memo("Memo2")->ExactText(), QString());
  }

  void unreadableFilesChangeNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.bin";
    QTest::newRow("a folder") << "folder";
  }
  void unreadableFilesChangeNothing() {
    QFETCH(QString, name);
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("folder")));
    Memo("Memo1")->SetExactText(u"one");
    Memo("Memo2")->SetExactText(u"two");
    const auto shown =
        CaptureMessageBox([&] { Drop(Memo("Memo2"), {QUrl::fromLocalFile(Path(name))}); });
    QVERIFY(shown.has_value());
    QCOMPARE(shown->title, QStringLiteral("Quorvane"));
    QCOMPARE(shown->icon, QMessageBox::Warning);
    // The file's name and the system's reason.
    QVERIFY2(shown->text.startsWith(QStringLiteral("无法读取文件“%1”：").arg(name)) &&
                 shown->text.size() > QStringLiteral("无法读取文件“%1”：").arg(name).size(),
             qPrintable(shown->text));
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("one"));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("two"));
  }

  void aFailedSaveLeavesTheFileAsItWas() {
    const QString target = Path(QStringLiteral("kept.bin"));
    Write(target, "old contents");
    Memo("Memo2")->SetExactText(Base64Of(RandomBytes(200'000)));
    // A file size limit makes the write fail as a full disk would, whoever runs the test.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const Dialogs saved =
        RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); }, target);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    // The question whether to replace the file, then the failure with the system's reason.
    QCOMPARE(saved.boxes.size(), 2);
    // The system's own reason, never "未知错误".
    QCOMPARE(saved.boxes[1].text,
             QStringLiteral("无法保存文件“kept.bin”：文件超过了允许的最大大小"));
    QCOMPARE(Contents(target), QByteArray("old contents"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bin")});
  }

  void theLastFolderIsRemembered() {
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("sub")));
    Write(Path(QStringLiteral("sub/a.bin")), "abc");
    RunWithDialogs([&] { Action(QStringLiteral("加密文件…"))->trigger(); },
                   Path(QStringLiteral("sub/a.bin")));
    const Dialogs saved =
        RunWithDialogs([&] { Action(QStringLiteral("将解密结果另存为…"))->trigger(); }, {});
    QCOMPARE(QFileInfo(saved.proposed).absolutePath(), Path(QStringLiteral("sub")));
  }

  void shortcutsOpenTheDialogs() {
    const Dialogs opened =
        RunWithDialogs([&] { QTest::keyClick(Memo("Memo1"), Qt::Key_O, Qt::ControlModifier); }, {});
    QCOMPARE(opened.caption, QStringLiteral("加密文件"));
    Memo("Memo2")->SetExactText(u"TWFu");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const Dialogs saved =
        RunWithDialogs([&] { QTest::keyClick(Memo("Memo2"), Qt::Key_S, Qt::ControlModifier); }, {});
    QCOMPARE(saved.caption, QStringLiteral("将解密结果另存为"));
  }

  void imagesCopyAsImagesOnly() {
    Memo("Memo2")->SetExactText(QStringLiteral("data:image/png;base64,") + Base64Of(SmallPng()));
    OpenContextMenu(Memo("Memo1"));
    QVERIFY(Action(QStringLiteral("复制为图像"))->isEnabled());
    Action(QStringLiteral("复制为图像"))->trigger();
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(3, 2));
    QCOMPARE(copied.pixelColor(1, 1), QColor(Qt::green));

    Memo("Memo2")->SetExactText(Base64Of("not an image"));
    OpenContextMenu(Memo("Memo2"));
    QVERIFY(!Action(QStringLiteral("复制为图像"))->isEnabled());
  }

  void dataUrisNameTheBytesType() {
    const QByteArray png = SmallPng();
    // Lined Base64, as the memo holds it, goes on one line.
    Memo("Memo2")->SetExactText(Base64Of(png));
    Action(QStringLiteral("复制为 data: URI"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("data:image/png;base64,") +
                 Base64Of(png, {codec::Base64Format::Lines::Unwrapped, {}}));
    // Text says its encoding: GBK on this system.
    Memo("Memo2")->SetExactText(u"1tDOxA==");
    Action(QStringLiteral("复制为 data: URI"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("data:text/plain;charset=gbk;base64,1tDOxA=="));
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  FilesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "files_test.moc"
