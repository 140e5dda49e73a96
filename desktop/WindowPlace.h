#pragma once
// The main window's outer size and frame position, taken from and applied to the window, as
// the settings file (WindowSettings.h) keeps them.
#include "WindowSettings.h"

class QWidget;

// The window's outer size and frame position, as the settings file keeps them. The frame is the
// one the platform reports for the window's native window (none before it exists).
void CollectWindowPlace(const QWidget& window, WindowSizes& sizes);
// Applies to a window not shown yet the values sizes holds, each on its own; a value it does not
// hold leaves the window as it is: without "top" and "left" the window is placed where the
// system places a new window. The outer size becomes the window's size less its frame; where
// the frame is known only once the window is shown (an X11 window manager adds it after the
// window is mapped), the size is corrected then. With only one of "top" and "left", that edge
// is moved when the window is first shown and the other stays where the window is then.
void ApplyWindowPlace(QWidget& window, const WindowSizes& sizes);
