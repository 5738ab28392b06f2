// Start-up: the application object, its title and look, the main window, the event loop.
#include <QIcon>
#include <csignal>

#include "Application.h"
#include "LargeBuffers.h"
#include "StyleManager.h"
#include "ThreadStacks.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
  SetUpAllocatorForLargeBuffers();
  SetUpThreadStacks();
  std::signal(SIGXFSZ, SIG_IGN);  // a file size limit fails the write (EFBIG), not the program
  Application application(argc, argv);
  application.LoadQtTranslations();
  // The desktop entry's name, by which Wayland compositors find the program's icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));
  Application::SetTitle(QStringLiteral("Quorvane"));
  StyleManager().TrySetStyle(QStringLiteral("Metropolis UI Green"));
  TForm1 form;
  form.show();
  // Closing the window, by "退出", its close box or the window manager, ends the loop.
  return Application::exec();
}
