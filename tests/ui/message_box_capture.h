// Runs an action that is expected to show a modal message box, records what the box showed and
// closes it, so that tests can check the program's messages without anyone clicking.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <optional>

struct ShownMessageBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QList<QMessageBox::StandardButton> buttons;
};

inline std::optional<ShownMessageBox> CaptureMessageBox(const std::function<void()>& action) {
  std::optional<ShownMessageBox> shown;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    ShownMessageBox seen{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons())
      seen.buttons << box->standardButton(button);
    shown = seen;
    poll.stop();
    box->done(0);
  });
  poll.start();
  action();
  return shown;
}
