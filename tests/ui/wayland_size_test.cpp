// The window under a Wayland compositor: maximised or full screen it takes the compositor's size
// with its controls where they were, and the compositor keeps the program connected; back in the
// normal state it has the form's size again. Runs inside weston (see under_weston.sh): a window
// whose surface isn't the size the compositor configured is disconnected, and the test dies.
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Application.h"
#include "Memo.h"
#include "StyleManager.h"
#include "Unit1.h"

namespace {

const QSize kFormSize(506, 508);
const QString kText = QStringLiteral("用户刚输入的文字\r\n第二行");
const QString kBase64 = QStringLiteral("08O7p7jVyuTI67XEzsTX1g0Ktdq2/tDQ");

}  // namespace

class WaylandSizeTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  QList<QRect> layout;  // where the controls below sit in the window at the form's size

  TMemo* Memo(const char* name) const { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  // Where a control sits in the window: the form's layout, whatever the window's size.
  QRect PlaceInWindow(const char* name) const {
    const QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(name));
    return {control->mapTo(form.get(), QPoint(0, 0)), control->size()};
  }
  Qt::WindowStates StatesGiven() const {
    return form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  }
  QList<QRect> Layout() const {
    return {PlaceInWindow("Memo1"), PlaceInWindow("Memo2"), PlaceInWindow("Button1"),
            PlaceInWindow("StatusBar1")};
  }
  void CheckTextAndLayout() const {
    QCOMPARE(Memo("Memo1")->ExactText(), kText);
    QCOMPARE(Memo("Memo2")->ExactText(), kBase64);
    QCOMPARE(Layout(), layout);
  }

 private slots:
  void initTestCase() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
      QSKIP("needs a Wayland compositor");
    }
  }
  void init() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    Memo("Memo1")->SetExactText(kText);
    Memo("Memo2")->SetExactText(kBase64);
    QCOMPARE(form->size(), kFormSize);
    layout = Layout();
    QCOMPARE(layout.constLast(), QRect(0, 489, 506, 19));
  }
  void cleanup() { form.reset(); }

  void takesTheCompositorsSizeAndComesBack_data() {
    QTest::addColumn<Qt::WindowState>("state");
    QTest::addColumn<bool>("throughTheWidget");
    // Qt's title bar toggles the state on the QWindow itself, past the widget's flags.
    QTest::newRow("maximise button") << Qt::WindowMaximized << false;
    QTest::newRow("showMaximized") << Qt::WindowMaximized << true;
    QTest::newRow("full screen") << Qt::WindowFullScreen << false;
    QTest::newRow("showFullScreen") << Qt::WindowFullScreen << true;
  }

  void takesTheCompositorsSizeAndComesBack() {
    QFETCH(Qt::WindowState, state);
    QFETCH(bool, throughTheWidget);
    const auto ask = [&](Qt::WindowStates states) {
      if (throughTheWidget) {
        form->setWindowState(states);
      } else {
        form->windowHandle()->setWindowStates(states);
      }
    };
    ask(state);
    // The compositor reports the state and then its size, larger than the form's.
    QTRY_COMPARE(StatesGiven(), Qt::WindowStates(state));
    QTRY_VERIFY(form->width() > kFormSize.width() && form->height() > kFormSize.height());
    CheckTextAndLayout();
    ask(Qt::WindowNoState);
    // The compositor answers this only after it has taken the window's last frame in `state`.
    QTRY_COMPARE(form->size(), kFormSize);
    QCOMPARE(StatesGiven(), Qt::WindowStates());
    CheckTextAndLayout();
  }

  // As a resize drag does: any other size in the normal state gives way to the form's.
  void normalStateKeepsTheFormSize() {
    form->windowHandle()->resize(800, 700);
    QTRY_COMPARE(form->size(), kFormSize);
    form->windowHandle()->resize(300, 200);
    QTRY_COMPARE(form->size(), kFormSize);
    CheckTextAndLayout();
  }
};

int main(int argc, char** argv) {
  Application application(argc, argv);
  Application::SetTitle(QStringLiteral("Quorvane"));
  StyleManager().TrySetStyle(QStringLiteral("Metropolis UI Green"));
  WaylandSizeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wayland_size_test.moc"
