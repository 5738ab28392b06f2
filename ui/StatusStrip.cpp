#include "StatusStrip.h"

#include <QFontMetrics>
#include <QStatusBar>

namespace {

// The strip's margins around its message and between its widgets.
constexpr int kMargin = 8;

}  // namespace

void ShowOnStrip(QStatusBar& strip, const QString& message) {
  int room = strip.width() - 2 * kMargin;
  for (const QWidget* widget : strip.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->isVisibleTo(&strip)) room -= widget->width() + kMargin;
  }
  strip.showMessage(strip.fontMetrics().elidedText(message, Qt::ElideRight, std::max(room, 0)));
}
