// Tab and split windows ended from code the platform runs for them while it is still inside
// something of its own: a tab's selection by the mouse (the tab bar's press), a key or the
// wheel, a page's paint and resize as the window fits it, the split window's notice at the end
// of a splitter drag and the panes' paints and resizes that the drag brings, their timers and
// close requests, and a message box or a modal dialog the program shows meanwhile. The code
// pumps events while a timer ends the window (DESTROY, ENDWINDOW or deletion); the window ends
// and the press, the drag, the repaint or the modal loop ends quietly. Memory errors inside the
// toolkit show under valgrind (scripts/memcheck.sh runs these tests there, on an X display of
// their own, where the tabs are pressed through the X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/windows/splitwindow.h"
#include "graphics/windows/tabwindow.h"
#include "graphics/windows/transparentforms.h"
#include "platform/gui/dialogs.h"
#include "userinput.h"

using namespace gfx;

namespace {

void pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Where the armed code runs.
enum class Where { TabSelect, ChildPaint, ChildResize, OwnPress, Notice, Timer, CloseRequest };
enum class How { EndWindow, Destroy, Delete };
const char* name(How how) { return how == How::EndWindow ? "ENDWINDOW" : how == How::Destroy ? "DESTROY" : "delete"; }

// One case at a time: the armed code ends the window from a timer, pumps events while it fires
// and returns, reading nothing of any window (all of it lives here, not in a window).
struct Plan {
    Where where = Where::TabSelect;
    bool armed = false;
    std::function<void()> end;
    bool ran = false;
} plan;

void fire(Where where) {
    if (!plan.armed || plan.where != where) return;
    plan.armed = false;
    QTimer::singleShot(0, plan.end);
    pump();
    QTest::qWait(20);
    plan.ran = true;
}

// A page or pane: its paint and resize hooks.
template <class Base>
class Client : public Base {
public:
    using Base::Base;
    void PAINT() override { fire(Where::ChildPaint); }
    void RESIZE(gui::ResizeEvent& event) override {
        Base::RESIZE(event);
        fire(Where::ChildResize);
    }
};

// The hooks a program's window overrides, each after the window's own handling.
template <class Base>
class Hooked : public Base {
public:
    using Base::Base;
    void MOUSEBUTTONDOWN(gui::MouseEvent& event) override {
        Base::MOUSEBUTTONDOWN(event);
        fire(Where::OwnPress);
    }
    intptr_t DISPATCH(gui::Event& event) override {
        const intptr_t result = Base::DISPATCH(event);
        if (event.MESSAGE() == gui::WM_TIMER) fire(Where::Timer);
        if (event.MESSAGE() == gui::WM_LBUTTONUP && event.WPARAM() == kSplitterDoneW) fire(Where::Notice);
        return result;
    }
    bool QUERYCLOSE(gui::Event&) override {
        fire(Where::CloseRequest);
        return true;
    }
};

// A tab window with a graphics page and a transparent data page, which it owns: they go with it.
class Tabs : public Hooked<GTABWINDOW> {
public:
    explicit Tabs(gui::WINDOW* owner) : Hooked(owner), picture(this), form(this) {
        oTabControl()->APPENDTAB(&picture, "Picture");
        oTabControl()->APPENDTAB(&form, "Form");
    }
    void TABSELECT() override {
        GTABWINDOW::TABSELECT();
        fire(Where::TabSelect);
    }
    Client<GCHILDAPPWINDOW> picture;
    Client<GDATAWINDOW> form;
};

// A split window of a graphics pane and a transparent data pane side by side, which it owns.
class Split : public Hooked<GSPLITWINDOW> {
public:
    explicit Split(gui::WINDOW* owner) : Hooked(owner, 2, 1), left(this), right(this) {
        SETPANECLIENT(&left, 1);
        SETPANECLIENT(&right, 2);
    }
    Client<GCHILDAPPWINDOW> left;
    Client<GDATAWINDOW> right;
};

// The user drags the split window's first splitter bar 30 pixels right and lets go: press,
// move and release sent straight through the toolkit, so that the panes are resized during the
// move and first painted at their new size in the repaint the release brings.
void dragSplitter(GSPLITWINDOW& split) {
    auto* outer = split.surface()->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
    QSplitter* row = outer ? outer->findChild<QSplitter*>() : nullptr;
    ASSERT_TRUE(row && row->count() == 2);
    const QPointer<QSplitterHandle> handle = row->handle(1);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        if (!handle) return;
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(1, 5), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(31, 5), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(31, 5), Qt::NoButton);
}

// A new window of kind W, 400 x 300, inside `top`, which is shown at 440 x 340.
template <class W>
W* shownInside(GTOPAPPWINDOW& top) {
    top.SIZE(gui::DIMENSION(440, 340));
    top.SHOW();
    W* win = new W(&top);
    win->SIZE(gui::DIMENSION(400, 300));
    win->SHOW();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top.HANDLE()));
    pump();
    return win;
}

template <class W>
struct Case {
    const char* what;
    Where where;
    std::function<void(W&)> trigger;
};

// One window of kind W inside a shown top window, ended in the way given from the code the case
// arms, as the case's trigger reaches it.
template <class W>
void endFrom(const Case<W>& c, How how) {
    SCOPED_TRACE(std::string(c.what) + " / " + name(how));
    GTOPAPPWINDOW top;
    W* win = shownInside<W>(top);
    QTest::qWait(30);
    // The toolkit keeps a button as still down where the widget it went down on was hidden
    // before it came up (the window ended mid-press), and passes over the next press: a click
    // beside the window first, as a user's next click does.
    user_input::click(top.surface(), QPoint(top.surface()->width() - 5, 5));
    pump();
    plan = Plan{c.where, true,
                [&win, how] {
                    if (!win) return;
                    if (how == How::EndWindow) win->ENDWINDOW();
                    else if (how == How::Destroy) win->DESTROY();
                    else delete std::exchange(win, nullptr);
                },
                false};
    c.trigger(*win);
    EXPECT_TRUE(QTest::qWaitFor([] { return plan.ran; }, 5000)) << "the armed code never ran";
    plan.armed = false;
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pump();
    if (win) {
        // Ended, and it stays ended.
        EXPECT_FALSE(win->ISVISIBLE());
        win->SHOW();
        EXPECT_FALSE(win->ISVISIBLE());
        delete win;
        pump();
    }
}

template <class W>
void endEveryWay(const std::vector<Case<W>>& cases) {
    for (const Case<W>& c : cases)
        for (How how : {How::EndWindow, How::Destroy, How::Delete}) endFrom(c, how);
}

// A window of kind W with a modal dialog of its own as a member, which goes with it.
template <class W>
struct WithDialog : W {
    explicit WithDialog(gui::WINDOW* owner) : W(owner), dialog(this) {}
    gui::DIALOGWINDOW dialog;
};

// What the program shows while the window is ended under it: a message box for the window or
// for one of its pages, or the window's own modal dialog.
enum class Shown { BoxForTheWindow, BoxForAPage, ItsDialog };

// The box or dialog shown from the window's own code (its timer) or from code of no window,
// while the window is ended (DESTROY) or deleted under it: what is shown goes with an owner
// that is deleted (the dialog with the window that holds it) and stays up for one that is only
// hidden until the user closes it; its call returns in either case, reading nothing that went.
template <class W>
void endUnderAModalLoop(const std::function<gui::WINDOW*(W&)>& page) {
    using Win = WithDialog<W>;
    for (const bool ownCode : {true, false})
        for (Shown shown : {Shown::BoxForTheWindow, Shown::BoxForAPage, Shown::ItsDialog})
            for (How how : {How::Destroy, How::Delete}) {
                SCOPED_TRACE(std::string(ownCode ? "its timer" : "no window's code") + " shows " +
                             (shown == Shown::BoxForTheWindow ? "a box for the window"
                              : shown == Shown::BoxForAPage   ? "a box for a page"
                                                              : "its dialog") +
                             " / " + name(how));
                GTOPAPPWINDOW top;
                Win* win = shownInside<Win>(top);
                bool answered = false;
                const auto show = [&] {
                    // Inside the modal loop: the window ends, then the user closes what is left.
                    QTimer::singleShot(0, [&win, how] {
                        if (how == How::Destroy) win->DESTROY();
                        else delete std::exchange(win, nullptr);
                        QTimer::singleShot(0, [] {
                            if (QWidget* box = QApplication::activeModalWidget()) box->close();
                        });
                    });
                    if (shown == Shown::ItsDialog) win->dialog.SHOW();
                    else gui::INFOBOX(shown == Shown::BoxForAPage ? page(*win) : win, "Caption", "Text").SHOW();
                    answered = true;
                };
                if (ownCode) {
                    plan = Plan{Where::Timer, true, show, false};
                    win->gui::GUIOBJECT::SETTIMER(7, 5);
                    EXPECT_TRUE(QTest::qWaitFor([] { return plan.ran; }, 5000)) << "the timer never ran";
                    plan.armed = false;
                } else {
                    show();
                }
                EXPECT_TRUE(answered);
                pump();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                pump();
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box is left up";
                delete win;
                pump();
            }
}

QPoint tabCentre(Tabs& tabs, int index) { return tabs.oTabControl()->bar()->tabRect(index).center(); }

}  // namespace

TEST(TabWindowEnds, FromEveryHookWhileThePlatformIsInsideItsOwnCode) {
    endEveryWay<Tabs>({
        {"TABSELECT of a press on a tab", Where::TabSelect,
         [](Tabs& t) { user_input::click(t.oTabControl()->bar(), tabCentre(t, 1), 1); }},
        {"TABSELECT of a key", Where::TabSelect,
         [](Tabs& t) { QTest::keyClick(t.oTabControl()->bar(), Qt::Key_Right); }},
        {"TABSELECT of a wheel turn", Where::TabSelect,
         [](Tabs& t) { user_input::click(t.oTabControl()->bar(), tabCentre(t, 0), 5); }},
        {"TABSELECT of a selection by code", Where::TabSelect, [](Tabs& t) { t.oTabControl()->SELECTTAB(1); }},
        {"a data page's paint as its tab is pressed and the page fitted", Where::ChildPaint,
         [](Tabs& t) { user_input::click(t.oTabControl()->bar(), tabCentre(t, 1), 1); }},
        {"a page's resize as the window is resized", Where::ChildResize,
         [](Tabs& t) { t.SIZE(gui::DIMENSION(380, 280)); }},
        {"a press on the window itself", Where::OwnPress,
         [](Tabs& t) { user_input::click(t.surface(), QPoint(0, t.surface()->height() - 1), 1); }},
        {"its timer", Where::Timer, [](Tabs& t) { t.gui::GUIOBJECT::SETTIMER(7, 5); }},
        {"its close request", Where::CloseRequest, [](Tabs& t) { t.ENDWINDOW(); }},
    });
}

TEST(SplitWindowEnds, FromEveryHookWhileThePlatformIsInsideItsOwnCode) {
    endEveryWay<Split>({
        {"a pane's paint in the repaint after a splitter drag", Where::ChildPaint, dragSplitter},
        {"a pane's resize during a splitter drag", Where::ChildResize, dragSplitter},
        {"the window's notice of the drag's end", Where::Notice, dragSplitter},
        {"a pane's paint at the end of a frame drag", Where::ChildPaint,
         [](Split& s) {
             s.SENDMESSAGE(gui::WM_SIZING, gui::WMSZ_BOTTOMRIGHT, 0);
             s.SIZE(gui::DIMENSION(380, 280));
             s.SENDMESSAGE(gui::WM_EXITSIZEMOVE);
         }},
        {"its timer", Where::Timer, [](Split& s) { s.gui::GUIOBJECT::SETTIMER(7, 5); }},
        {"its close request", Where::CloseRequest, [](Split& s) { s.ENDWINDOW(); }},
    });
}

TEST(TabWindowEnds, UnderAMessageBoxOrItsDialog) {
    endUnderAModalLoop<Tabs>([](Tabs& t) -> gui::WINDOW* { return &t.picture; });
}

TEST(SplitWindowEnds, UnderAMessageBoxOrItsDialog) {
    endUnderAModalLoop<Split>([](Split& s) -> gui::WINDOW* { return &s.left; });
}
