// The application object: the event loop, the program title, and the one place where an
// exception that escapes an event handler is caught and reported to the user.
#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // The title that captions the program's own message boxes.
  static QString Title();
  static void SetTitle(const QString& title);

  // Shows the failure in a message box titled with the application title: an error icon, one OK
  // button, the message ending in a full stop. The program carries on afterwards.
  static void ShowException(const std::exception& failure);
  // The text ShowException shows for a failure.
  static QString ExceptionMessage(const std::exception& failure);

  // Qt's own texts (the memos' standard menu entries, message box buttons) in the system's
  // language, from Qt's translations where they are installed; English otherwise.
  bool LoadQtTranslations();

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qt_translator_;
};
