// What the window's file tests share: bytes and files to work with, and the dialogs of a command
// answered as a user would answer them.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <span>

#include <vector>

#include "base64.h"
#include "message_box_capture.h"

inline QByteArray RandomBytes(qsizetype length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 7919 + i / 3) & 0xFF);
  return bytes;
}

inline QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

inline QString Base64Of(const QByteArray& bytes, codec::Base64Format format = {}) {
  return QString::fromStdU16String(codec::EncodeBase64Bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), format));
}

inline QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

inline void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// What the dialogs of one command showed: the file the last file dialog proposed, its caption, and
// the message boxes.
struct Dialogs {
  QString proposed;
  QString caption;
  QList<ShownMessageBox> boxes;
};

// Runs `action`, choosing the paths in the file dialogs it opens, one after the other, the last one
// for every further dialog (or cancelling a dialog whose path is empty), confirming a question to
// replace a file, and closing every other message box.
inline Dialogs RunWithFileDialogs(const std::function<void()>& action, const QStringList& paths) {
  Dialogs seen;
  qsizetype dialogs = 0;
  QTimer poll;
  poll.setInterval(5);
  QPointer<QFileDialog> answered;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && dialog != answered) {
      answered = dialog;
      seen.caption = dialog->windowTitle();
      seen.proposed = dialog->selectedFiles().value(0);
      const QString path = paths.value(dialogs++, paths.value(paths.size() - 1));
      if (!path.isEmpty()) {
        dialog->selectFile(path);
        // selectFile() leaves the name alone while the name's box has the focus, which it may
        // have by now: the box is filled in as a user would type the name.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(QFileInfo(path).fileName());
      }
      // Queued, so that this timer is free to answer the boxes the dialog may open.
      QMetaObject::invokeMethod(dialog, path.isEmpty() ? "reject" : "accept", Qt::QueuedConnection);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.boxes << ShownMessageBox{box->windowTitle(), box->text(), box->icon(), {}};
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        yes->click();
      } else {
        box->done(0);
      }
    }
  });
  poll.start();
  action();
  return seen;
}

inline Dialogs RunWithDialogs(const std::function<void()>& action, const QString& path) {
  return RunWithFileDialogs(action, QStringList{path});
}
