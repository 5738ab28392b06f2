// What people paste, through the real window: each form is read as what it is on 解密 and named in
// the status strip, and a click on the strip decodes Base64 inside Base64 again. The codec's tests
// hold the forms' rules; these check that the window shows what the codec read.
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "Application.h"
#include "window_fixture.h"

// Drives the real window and compares its memos and status strip with known answers. Each test
// passes its input through Decode, which fills Memo2, presses Button4 and hands back Memo1, and
// then looks at the strip's message, tooltip or cursor. A test that needs other settings must
// trigger their actions before it calls Decode.
class PastedFormsTest : public WindowFixture {
  Q_OBJECT

  QStatusBar* StatusBar() const { return form->findChild<QStatusBar*>("StatusBar1"); }
  QString Decode(const QString& base64) {
    Memo("Memo2")->SetExactText(base64);
    QTest::mouseClick(form->findChild<QPushButton*>("Button4"), Qt::LeftButton);
    // Read straight after the click, so the decode has to finish within it.
    return Memo("Memo1")->ExactText();
  }

 private slots:
  // Qt Test runs init and cleanup around every data row too, not just once per test function.
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void eachFormIsReadAndNamed_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("status");
    // RFC 7519's example, its header's CR LF included.
    QTest::newRow("JWT") << "Bearer eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9."
                            "eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxl"
                            "LmNvbS9pc19yb290Ijp0cnVlfQ.dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"
                         << "\"exp\": 1300819380,  // 2011-03-22 18:43:00"
                         << "JWT（HS256）";
    QTest::newRow("mail subject") << "Subject: =?UTF-8?B?5Lit?= =?UTF-8?B?5paH?=!"
                                  << "Subject: 中文!"
                                  << "已解码 2 个 MIME 编码字";
    // 1tA= holds D6 D0 and zsQ= holds CE C4, one GB2312 character in each word; the line break and
    // space between the words must vanish.
    QTest::newRow("GB2312 split across words") << "=?GB2312?B?1tA=?=\r\n =?GB2312?B?zsQ=?="
                                               << "中文"
                                               << "已解码 2 个 MIME 编码字";
    // %3D is an escaped =, so this is 1tDOxA==, whose bytes D6 D0 CE C4 are 中文 in GB2312.
    QTest::newRow("percent-encoded") << "1tDOxA%3D%3D"
                                     << "中文"
                                     << "已先按 URL 编码";
    QTest::newRow("data URI in HTML")
        << "<img alt=\"a\" src=\"data:text/plain; charset=utf-8;base64,5Lit5paH\">"
        << "中文"
        << "已跳过 data: URI 头部（text/plain）";
    // C++ turns the doubled backslash into one, so the window gets the JSON escape for =.
    QTest::newRow("JSON document") << "{\"id\": \"x1\", \"v\": \"1tDOxA\\u003d\\u003d\"}"
                                   << "中文"
                                   << "已解码 JSON";
  }

  void eachFormIsReadAndNamed() {
    QFETCH(QString, pasted);
    QFETCH(QString, decoded);
    QFETCH(QString, status);
    const QString text = Decode(pasted);
    // Only a part is looked for, since the JWT row names one line of a longer text.
    QVERIFY2(text.contains(decoded), qPrintable(text));
    QVERIFY2(StatusBar()->currentMessage().startsWith(status),
             qPrintable(StatusBar()->currentMessage()));
    QVERIFY(StatusBar()->toolTip().startsWith(StatusBar()->currentMessage()));
  }

  void theDataUrisCharsetIsNoted() {
    QCOMPARE(Decode("data:text/plain;charset=utf-8;base64,5Lit5paH"), QStringLiteral("中文"));
    QVERIFY2(StatusBar()->toolTip().contains(QStringLiteral("字符集 utf-8")),
             qPrintable(StatusBar()->toolTip()));
  }

  void aClickDecodesBase64InsideBase64Again() {
    QCOMPARE(Decode("MXRET3hBPT0="), QStringLiteral("1tDOxA=="));
    QVERIFY(StatusBar()->currentMessage().startsWith(QStringLiteral("解密结果本身又是 Base64")));
    QCOMPARE(StatusBar()->cursor().shape(), Qt::PointingHandCursor);
    // The first decode left 1tDOxA== in Memo1; this click must move it to Memo2 and put its own
    // decoding in Memo1.
    QTest::mouseClick(StatusBar(), Qt::LeftButton);
    QCOMPARE(Memo("Memo1")->ExactText(), QStringLiteral("中文"));
    QCOMPARE(Memo("Memo2")->ExactText(), QStringLiteral("1tDOxA=="));
    QCOMPARE(StatusBar()->currentMessage(), QString());
  }

  void lineByLineDecodesEachTokenAndNamesTheBadLines() {
    Action(QStringLiteral("逐行处理"))->trigger();
    Action(QStringLiteral("URL 安全字母表（- _）"))->trigger();
    const QStringList lines = Decode("YWI\r\nYWJj\r\nnot a token!\r\nYQ").split("\r\n");
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("ab"));
    QCOMPARE(lines[1], QStringLiteral("abc"));
    QCOMPARE(lines[3], QStringLiteral("a"));
    QVERIFY2(StatusBar()->currentMessage().startsWith(QStringLiteral("第 3 行不是有效的 Base64")),
             qPrintable(StatusBar()->currentMessage()));
  }
};

int main(int argc, char** argv) {
  // The JWT's times are shown in the local time zone: UTC here, so that the row can name them.
  qputenv("TZ", "UTC");
  Application application(argc, argv);
  PastedFormsTest test;
  // qExec returns the number of failed tests, so the exit code is zero only when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "pasted_forms_test.moc"
