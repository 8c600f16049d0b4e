/*
 * Sends key presses and mouse clicks through the XTest extension on a separate X connection, so
 * the program receives them as real input. Without MIRVANO_XTEST every function returns false.
 * key() and click() check available() first, then send a press and a release and flush.
 */
#include "x_input.h"

#include <QGuiApplication>
#include <QWidget>

// After Qt's headers: Xlib's macros (None, KeyPress...) would clash with their names.
#ifdef MIRVANO_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace x_input {

namespace {

#ifdef MIRVANO_XTEST
// A connection of its own to the program's display, as another client (the keyboard) has.
Display* display() {
    // Static, so the connection opens once and stays open; if opening fails it stays null, and
    // available() reports false on every call.
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}
#endif

}  // namespace

bool available() {
#ifdef MIRVANO_XTEST
    return QGuiApplication::platformName() == QLatin1String("xcb") && display();
#else
    return false;
#endif
}

bool key(const char* key, bool control) {
#ifdef MIRVANO_XTEST
    if (!available()) return false;
    const KeyCode code = XKeysymToKeycode(display(), XStringToKeysym(key));
    const KeyCode ctrl = XKeysymToKeycode(display(), XK_Control_L);
    // A name with no keycode in the current keymap gives 0, and then nothing is sent.
    if (code == 0 || ctrl == 0) return false;
    // Control goes down before the key and up after it, so the server sees the key pressed with
    // Control held.
    if (control) XTestFakeKeyEvent(display(), ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display(), ctrl, False, CurrentTime);
    // Xlib buffers requests, so without the flush the events may not reach the server.
    XFlush(display());
    return true;
#else
    (void)key;
    (void)control;
    return false;
#endif
}

bool click(QWidget* widget, QPoint at, unsigned button) {
#ifdef MIRVANO_XTEST
    if (!available()) return false;
    // XTest moves the pointer in screen coordinates, and -1 selects the current screen.
    const QPoint global = widget->mapToGlobal(at);
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display(), button, True, CurrentTime);
    XTestFakeButtonEvent(display(), button, False, CurrentTime);
    XFlush(display());
    return true;
#else
    (void)widget;
    (void)at;
    (void)button;
    return false;
#endif
}

}  // namespace x_input
