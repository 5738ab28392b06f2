// Messages in the status strip, which shows one line and does not elide it itself: a message too
// long for the room left beside the strip's own widgets ends in "…", and the caller keeps the
// whole text in the tooltip.
#pragma once

#include <QString>

class QStatusBar;

void ShowOnStrip(QStatusBar& strip, const QString& message);
