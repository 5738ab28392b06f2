#include "FormSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// A Wayland compositor ends the connection of a client whose surface, once it has acknowledged
// the maximised state, is not exactly the size the compositor chose. Qt 6.4's own title bar asks
// for that state whatever the window's flags and size (its maximise button toggles it
// unconditionally), and compositors' key bindings (weston's Super+Shift+M) maximise any window.
// A window fixed at one size clamps the compositor's size back to its own, and the program dies
// with the user's text. So under Wayland the window has no size limits for Qt to clamp to: it
// takes the compositor's size when maximised or full screen, where the form's controls keep
// their places, and in the normal state goes back to the form's size whenever it is given
// another one, as a resize drag does, which the protocol allows outside those two states.
class WaylandFormSize : public QObject {
 public:
  explicit WaylandFormSize(QWidget& window)
      : QObject(&window), window_(window), form_size_(window.size()) {
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Resize && InNormalState() &&
        window_.size() != form_size_) {
      window_.resize(form_size_);
    }
    return false;
  }

 private:
  // The compositor reports the window's state before the size that goes with it, so a resize
  // while maximised or full screen is always the compositor's size for that state.
  bool InNormalState() const {
    return !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  }

  QWidget& window_;
  const QSize form_size_;
};

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

void KeepFormSize(QWidget& window) {
  if (OnWayland()) {
    new WaylandFormSize(window);
  } else {
    window.setFixedSize(window.size());
  }
}
