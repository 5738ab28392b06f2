// TChoices, the window's choices of text encoding and Base64 format, as the actions that the
// memos' context menus show below Qt's own entries. They last for the session: the program keeps
// no settings. With every choice at its default the commands do exactly what they always did: the
// system's ANSI code page, the standard alphabet, CR LF after every 76 characters.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "base64.h"

class QAction;
class QActionGroup;
class QMenu;

class TChoices : public QObject {
  Q_OBJECT

 public:
  // The window owns the choices and their submenu.
  explicit TChoices(QWidget* window);

  codec::TextEncoding Encoding() const;
  codec::Base64Format Format() const;
  // What the choices are when any differs from its default, such as "UTF-8 · URL 安全 · 不换行 ·
  // 逐行";
  // empty at the defaults.
  QString Summary() const;
  // The "文本编码" submenu, "URL 安全字母表（- _）", "每 76 个字符换行" and "逐行处理", for a
  // context menu.
  QList<QAction*> MenuActions() const;

  // The "文本编码" entry that chooses `encoding`, as the menu shows it: the system default's when
  // it is the system's code page. Null for an encoding the menu does not offer.
  QAction* EncodingEntry(const codec::TextEncoding& encoding) const;
  // Checks that entry, as a click on it does.
  void ChooseEncoding(const codec::TextEncoding& encoding);
  // The "文本编码" entries in the menu's order, separators left out.
  QList<QAction*> EncodingActions() const;

 signals:
  void Changed();

 private:
  void AddEncoding(const QString& text, int id);
  static codec::TextEncoding EncodingOf(int id);

  QMenu* encoding_menu_;
  QActionGroup* encodings_;
  QAction* system_encoding_;
  QAction* url_safe_;
  QAction* wrap_lines_;
  QAction* per_line_;
};
