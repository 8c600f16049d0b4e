#pragma once
// What the user does with the mouse, as it reaches the program.
#include <QPoint>

class QWidget;

namespace user_input {

// A button of the mouse pressed and let go at a point of a widget (1 the left one, 4 and 5 the
// wheel turned up or down): on an X display through the X server (XTest), so that it comes to
// the program as any other; elsewhere through the toolkit.
void click(QWidget* widget, QPoint at, unsigned button = 1);

}  // namespace user_input
