// How the window keeps the size its layout is made for.
#pragma once

class QWidget;

// Fixes `window` at its present size, the size its layout is drawn for.
void KeepFormSize(QWidget& window);
