#include "FormSize.h"

#include <QWidget>

void KeepFormSize(QWidget& window) {
  window.setFixedSize(window.size());
}
