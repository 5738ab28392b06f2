/*
 * Scans a folder for style sheets the first time one is needed and applies a chosen one to the
 * whole application. The two public calls share that scan, which runs once per object and fills
 * two maps under the same lower-case keys.
 */
#include "StyleManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyleFactory>

#include "Application.h"

StyleManager::StyleManager(QString folder) : folder_(std::move(folder)) {}

void StyleManager::RegisterStyles() {
  registered_ = true;
  static const QRegularExpression kNameLine(QStringLiteral(R"(^/\*\s*Style:\s*(.+?)\s*\*/)"));
  const QDir folder(folder_);
  for (const QString& entry : folder.entryList({QStringLiteral("*.qss")}, QDir::Files)) {
    QFile file(folder.filePath(entry));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString sheet = QString::fromUtf8(file.readAll());
    const QRegularExpressionMatch name = kNameLine.match(sheet);
    if (!name.hasMatch()) continue;
    // Names differing only in case share a key: the later file replaces both entries, keeping the
    // maps in step.
    style_sheets_.insert(name.captured(1).toLower(), sheet);
    names_.insert(name.captured(1).toLower(), name.captured(1));
  }
}

QStringList StyleManager::Names() {
  if (!registered_) RegisterStyles();
  // Ordered by lower-case key, not by file name.
  return names_.values();
}

bool StyleManager::TrySetStyle(const QString& name) {
  if (!registered_) RegisterStyles();
  const auto found = style_sheets_.constFind(name.toLower());
  if (found == style_sheets_.constEnd()) {
    QMessageBox box(QMessageBox::Critical, Application::Title(),
                    QStringLiteral("Style '%1' not found").arg(name), QMessageBox::Close);
    box.exec();
    return false;
  }
  // The sheet is drawn over Fusion, which looks the same on every platform.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qApp->setStyleSheet(*found);
  return true;
}
