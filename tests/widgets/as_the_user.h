#pragma once
// A window shown and clicked as a user sees and clicks it on a real display.
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Shows the widget's window and waits until the window system has placed, exposed and activated
// it, as a user sees it before typing or clicking: on a real display that happens after show()
// returns, and a click or a key before it lands elsewhere.
inline void showAsTheUserSeesIt(QWidget* w) {
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
}

// Clicks `at` in `w` through its window, as the window system delivers a user's click (the
// click also moves the focus, as a user's does).
inline void clickAsTheUser(QWidget* w, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, modifiers, w->mapTo(w->window(), at));
}
