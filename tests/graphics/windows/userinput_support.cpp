#include "userinput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

// After Qt's headers: Xlib's macros (None, Cursor...) would clash with their names.
#ifdef MIRVANO_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace user_input {

namespace {

#ifdef MIRVANO_XTEST
// A connection of its own to the program's display, as another client (the mouse) has.
Display* display() {
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}
#endif

}  // namespace

void click(QWidget* widget, QPoint at, unsigned button) {
#ifdef MIRVANO_XTEST
    if (QGuiApplication::platformName() == QLatin1String("xcb") && display()) {
        const QPoint global = widget->mapToGlobal(at);
        XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(display(), button, True, CurrentTime);
        XTestFakeButtonEvent(display(), button, False, CurrentTime);
        XFlush(display());
        return;
    }
#endif
    if (button == 1) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, button == 4 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

}  // namespace user_input
