// The program's looks. Each style is a style sheet in the resources under :/styles, whose first
// line names it:  /* Style: Metropolis UI Green */
#pragma once

#include <QMap>
#include <QString>

class StyleManager {
 public:
  // Reads the styles in this resource folder on the first request.
  explicit StyleManager(QString folder = QStringLiteral(":/styles"));

  // Applies the style of that name, matched without regard to case. When there is none, says so
  // in a message box with one Close button, and the program keeps the system's look.
  bool TrySetStyle(const QString& name);

  // The registered style names, as their files give them.
  QStringList Names();

 private:
  void RegisterStyles();

  QString folder_;
  bool registered_ = false;
  QMap<QString, QString> style_sheets_;  // by lower-case name
  QMap<QString, QString> names_;         // lower-case name to the name as given
};
