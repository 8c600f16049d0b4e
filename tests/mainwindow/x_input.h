#pragma once
// What the user does with the keyboard and the mouse, through the X server (XTest) where the
// program runs on an X display, so that it comes to the program as any other key or click.
#include <QPoint>

class QWidget;

namespace x_input {

// Whether keys and clicks can go through the X server: the program is on an X display and the
// test was built with XTest.
bool available();

// Presses and lets go `key` (an X key name: "v", "z"), with the Control key held where
// `control`; false where not available().
bool key(const char* key, bool control);

// A button of the mouse (2 the middle one) pressed and let go at a point of a widget; false
// where not available().
bool click(QWidget* widget, QPoint at, unsigned button);

}  // namespace x_input
