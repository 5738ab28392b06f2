// How the window keeps the size its layout is made for.
#pragma once

class QWidget;

// Keeps `window` at its present size, the size its layout is drawn for. Under Wayland the window
// also takes any size the compositor gives it maximised or full screen, with the form drawn at
// its place in the top left corner, and returns to its own size in the normal state.
void KeepFormSize(QWidget& window);
