#include "Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <new>

namespace {
QString title;  // set once at start-up, read by every message box of the program
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

QString Application::Title() {
  return title;
}

void Application::SetTitle(const QString& new_title) {
  title = new_title;
}

QString Application::ExceptionMessage(const std::exception& failure) {
  // std::bad_alloc's own text names a type, not what happened.
  QString message = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr
                        ? QStringLiteral("Out of memory")
                        : QString::fromUtf8(failure.what());
  if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
  return message;
}

void Application::ShowException(const std::exception& failure) {
  QMessageBox box(QMessageBox::Critical, Title(), ExceptionMessage(failure), QMessageBox::Ok);
  box.exec();
}

bool Application::LoadQtTranslations() {
  if (!qt_translator_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return installTranslator(&qt_translator_);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Every event handler runs under this call, so a failure in any of them ends up here, after the
  // handler's own resources have been released on the way out.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    ShowException(failure);
  }
  return false;
}
