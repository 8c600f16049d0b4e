// Graphics windows closed, ended, destroyed or deleted from hooks of their own that draw and
// pump events: activation, the close request and its answer, the window's own end, a
// maximise, a push button's method run by a mouse click, a check box's click, a seconds
// timer, a message box shown from the hook, and a timer hook entered again while it pumps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <QPointer>
#include <functional>
#include <vector>
#include <typeinfo>
#include <memory>
#include <utility>

#include "graphics/windows/gshellwindow.h"
#include "graphics/windows/scrollwindow.h"
#include "graphics/windows/transparentforms.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"

using namespace gfx;

namespace {

void pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

enum class How { CloseBox, EndWindow, Destroy, Delete };
enum class Hook { Activate, Deactivate, QueryClose, Close, SysCommand, ButtonMethod, CheckClick, SecondsTimer,
                  TimerInMessageBox, ReenteredPress, ButtonUp, Move, Tick };

const char* name(Hook h) {
    static const char* names[] = {"Activate", "Deactivate", "QueryClose", "Close", "SysCommand", "ButtonMethod",
                                  "CheckClick", "SecondsTimer", "TimerInMessageBox", "ReenteredPress", "ButtonUp",
                                  "Move", "Tick"};
    return names[int(h)];
}
const char* name(How h) {
    static const char* names[] = {"CloseBox", "EndWindow", "Destroy", "Delete"};
    return names[int(h)];
}

// The armed hook draws, lets the close in by pumping events (or by a message box's own loop),
// then draws on through the canvas it took first; never touches the window after the pump when
// the window may be gone.
template <class Base>
class Probe : public Base {
public:
    template <class... Args>
    explicit Probe(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->registerMethod("DRAWNOW", [this] { run(Hook::ButtonMethod); });
    }
    void ACTIVATE(gui::Event& e) override {
        Base::ACTIVATE(e);
        run(Hook::Activate);
    }
    void DEACTIVATE(gui::Event& e) override {
        Base::DEACTIVATE(e);
        run(Hook::Deactivate);
    }
    bool QUERYCLOSE(gui::Event&) override {
        run(Hook::QueryClose);
        return true;
    }
    void CLOSE(gui::Event&) override {
        run(Hook::Close);
        // nothing of the window after a delete
    }
    void BUTTONCLICK(gui::ControlEvent&) override { run(Hook::CheckClick); }
    void TIMER() override { run(Hook::SecondsTimer); }
    void MOUSEBUTTONUP(gui::MouseEvent&) override { run(Hook::ButtonUp); }
    void MOUSEMOVE(gui::MouseEvent&) override { run(Hook::Move); }
    void TIMEREVENT(unsigned) override {
        // Nothing of the window after run(): it may be gone.
        if (hook_ == Hook::TimerInMessageBox) run(Hook::TimerInMessageBox);
        else if (hook_ == Hook::Tick) run(Hook::Tick);
    }
    void MOUSEBUTTONDOWN(gui::MouseEvent&) override {
        if (hook_ == Hook::ReenteredPress) reentered();
    }
    intptr_t DISPATCH(gui::Event& e) override {
        if (e.MESSAGE() == gui::WM_SYSCOMMAND && e.WPARAM() == gui::SC_MAXIMIZE) {
            const intptr_t r = Base::DISPATCH(e);
            run(Hook::SysCommand);
            return r;
        }
        return Base::DISPATCH(e);
    }
    void arm(std::function<void()> close, Hook hook, int* result) {
        close_ = std::move(close);
        hook_ = hook;
        armed_ = true;
        result_ = result;
    }

private:
    void run(Hook hook) {
        if (!armed_ || hook != hook_) return;
        armed_ = false;
        GRAPHICS* gp = this->_OGRAPHICS.get();
        if (!gp) return;
        GRAPHICS& g = *gp;
        int* result = result_;
        g.SETFILLCOLOR(gui::COLOR(255, 0, 0)).PAINTRECTANGLE(5, 5, 20, 20, 1.0);
        QTimer::singleShot(0, close_);
        if (hook == Hook::TimerInMessageBox) {
            // A message box shown by the hook; it is answered 150 ms later.
            QTimer::singleShot(150, [] {
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
            });
            gui::INFOBOX box(this, "Box", "shown from a hook");
            box.SHOW();
        } else {
            pump();
            QTest::qWait(20);
        }
        g.PAINTRECTANGLE(40, 5, 20, 20, 1.0);
        g.PAINTLINE(0, 0, 60, 60);
        *result = g._ODEVICE == nullptr ? 1 : 0;
    }
    // The timer hook pumps long enough for its own timer to tick again; the inner call closes.
    void reentered() {
        GRAPHICS* gp = this->_OGRAPHICS.get();
        if (!gp) return;
        GRAPHICS& g = *gp;
        ++depth_;
        const int depth = depth_;
        int* result = result_;
        if (depth == 2 && armed_) {
            armed_ = false;
            QTimer::singleShot(0, close_);
        }
        g.SETFILLCOLOR(gui::COLOR(255, 0, 0)).PAINTRECTANGLE(5, 5, 20, 20, 1.0);
        if (depth == 1) {
            // The user presses again while the first press's hook pumps.
            QPointer<QWidget> target = this->surface();
            QTimer::singleShot(0, [target] {
                if (target) QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
            });
            QTest::qWait(60);
            g.PAINTRECTANGLE(40, 5, 20, 20, 1.0);
            *result = g._ODEVICE == nullptr ? 1 : 0;
            return;  // the window may be gone: nothing of it
        }
        pump();
        g.PAINTLINE(0, 0, 60, 60);
    }
    bool armed_ = false;
    Hook hook_ = Hook::Activate;
    int depth_ = 0;
    int* result_ = nullptr;
    std::function<void()> close_;
};

// Controls the test makes; deleted after their window, as a program may.
std::vector<std::unique_ptr<gui::CONTROL>>& controls() {
    static std::vector<std::unique_ptr<gui::CONTROL>> made;
    return made;
}

template <class W>
void trigger(W& win, Hook hook, int& result, gui::WINDOW* other) {
    switch (hook) {
        case Hook::Activate:
            QApplication::setActiveWindow(other->HANDLE()->window());
            pump();
            QApplication::setActiveWindow(win.HANDLE()->window());
            break;
        case Hook::Deactivate:
            QApplication::setActiveWindow(win.HANDLE()->window());
            pump();
            QApplication::setActiveWindow(other->HANDLE()->window());
            break;
        case Hook::QueryClose:
        case Hook::Close: win.HANDLE()->close(); break;
        case Hook::SysCommand: win.SHOW(gui::SHOWZOOMED); break;
        case Hook::ButtonMethod: {
            auto* b = new gui::PUSHBUTTON(&win, 9, gui::POINT(70, 5), gui::DIMENSION(40, 20));
            controls().emplace_back(b);
            b->HYPERLABEL(gui::HYPERLABEL("DRAWNOW", "Draw"));
            b->SHOW();
            pump();
            QTest::mouseClick(b->HANDLE(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            break;
        }
        case Hook::CheckClick: {
            auto* b = new gui::CHECKBOX(&win, 10, gui::POINT(70, 30), gui::DIMENSION(60, 20));
            controls().emplace_back(b);
            b->SHOW();
            pump();
            QTest::mouseClick(b->HANDLE(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            break;
        }
        case Hook::SecondsTimer:
            win.REGISTERTIMER(1, true);
            QTest::qWaitFor([&] { return result >= 0; }, 3000);
            break;
        case Hook::ReenteredPress: {
            QWidget* s = win.surface();
            QWidget* under = s->childAt(QPoint(50, 40));
            QWidget* t = under ? under : s;
            QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, t->mapFrom(s, QPoint(50, 40)));
            QTest::qWaitFor([&] { return result >= 0; }, 3000);
            break;
        }
        case Hook::TimerInMessageBox:
            win.SETTIMER(5);
            QTest::qWaitFor([&] { return result >= 0; }, 3000);
            break;
        case Hook::ButtonUp:
        case Hook::Move: {
            QWidget* s = win.surface();
            QWidget* under = s->childAt(QPoint(50, 40));
            QWidget* t = under ? under : s;
            const QPoint pos = t->mapFrom(s, QPoint(50, 40));
            QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, pos);
            QTest::mouseMove(t, pos + QPoint(3, 2));
            QTest::mouseRelease(t, Qt::LeftButton, Qt::NoModifier, pos + QPoint(3, 2));
            break;
        }
    }
}

// One window of kind W (made by `make`), shown, closed in the way given from the hook given.
template <class W>
void probe(const std::function<W*()>& make, How how, Hook hook) {
    SCOPED_TRACE(testing::Message() << name(hook) << " / " << name(how) << " / " << typeid(W).name());
    if (std::getenv("HOOKS_TRACE")) fprintf(stderr, "case %s / %s / %s\n", name(hook), name(how), typeid(W).name());
    GTOPAPPWINDOW other;
    other.SIZE(gui::DIMENSION(100, 80));
    other.SHOW();
    W* win = make();
    win->SIZE(gui::DIMENSION(200, 150));
    win->SHOW();
    pump();
    QTest::qWait(30);
    int result = -1;
    win->arm(
        [&win, how] {
            if (!win) return;
            if (how == How::CloseBox) win->HANDLE() ? (void)win->HANDLE()->close() : void();
            else if (how == How::EndWindow) win->ENDWINDOW();
            else if (how == How::Destroy) win->DESTROY();
            else {
                delete win;
                win = nullptr;
            }
        },
        hook, &result);
    trigger(*win, hook, result, &other);
    QTest::qWaitFor([&] { return result >= 0; }, 2000);
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A close box or ENDWINDOW during QUERYCLOSE waits for its answer.
    if (!(hook == Hook::QueryClose && (how == How::CloseBox || how == How::EndWindow)))
        EXPECT_EQ(result, 1) << "the drawing after the close went to a device";
    if (win) {
        EXPECT_EQ(win->_OGRAPHICS.get(), nullptr);
        win->PAINTNEW();
        win->ENDWINDOW();
        win->DESTROY();
        pump();
    }
    delete win;
    pump();
    controls().clear();
    pump();
}

template <class W, class... Args>
std::function<W*()> maker(Args... args) {
    return [=] { return new W(args...); };
}

void everyKind(Hook hook, std::initializer_list<How> hows) {
    for (How how : hows) {
        probe<Probe<GTOPAPPWINDOW>>(maker<Probe<GTOPAPPWINDOW>>(), how, hook);
        probe<Probe<GDATAWINDOW>>(maker<Probe<GDATAWINDOW>>(), how, hook);
        probe<Probe<GDIALOGWINDOW>>(maker<Probe<GDIALOGWINDOW>, gui::WINDOW*, bool>(nullptr, false), how, hook);
        probe<Probe<GSHELLWINDOW>>(maker<Probe<GSHELLWINDOW>>(), how, hook);
        if (hook == Hook::Activate || hook == Hook::Deactivate || hook == Hook::SysCommand) continue;
        if (how == How::CloseBox && hook != Hook::QueryClose && hook != Hook::Close) continue;
        GTOPAPPWINDOW owner;
        owner.SIZE(gui::DIMENSION(400, 300));
        owner.SHOW();
        pump();
        probe<Probe<GCHILDAPPWINDOW>>(maker<Probe<GCHILDAPPWINDOW>, gui::WINDOW*>(&owner), how, hook);
        probe<Probe<GSCROLLWINDOW>>(maker<Probe<GSCROLLWINDOW>, gui::WINDOW*, int, int>(&owner, 400, 300), how, hook);
        GSHELLWINDOW shell;
        shell.SIZE(gui::DIMENSION(400, 300));
        shell.SHOW();
        pump();
        probe<Probe<GCHILDAPPWINDOW>>(maker<Probe<GCHILDAPPWINDOW>, gui::WINDOW*>(&shell), how, hook);
    }
}

constexpr std::initializer_list<How> kAll = {How::CloseBox, How::EndWindow, How::Destroy, How::Delete};

}  // namespace

TEST(HookEnds, ActivationHooks) {
    everyKind(Hook::Activate, kAll);
    everyKind(Hook::Deactivate, kAll);
}
TEST(HookEnds, TheCloseRequestClosedOrEnded) {
    everyKind(Hook::QueryClose, {How::CloseBox, How::EndWindow, How::Destroy});
}
// FAILS: a top window deleted while its QUERYCLOSE runs (the hook pumps events, the program
// deletes the window meanwhile) is used after its end by the platform's close handling once the
// hook returns: UBSan "member call on address ... which does not point to an object of type
// 'gui::WINDOW'" (invalid vptr) in gui::WINDOW::handleCloseRequest() window.cpp:550 (the CLOSE
// call), from gui::WindowWidget::closeEvent window.cpp:150; in a release build under valgrind
// "Invalid read of size 8 ... 0 bytes inside a block of size 472 free'd" (the window freed by
// the test's delete) at the same place, and no crash. Expected: the close ends quietly.
TEST(HookEnds, DISABLED_TheCloseRequestDeleted) { everyKind(Hook::QueryClose, {How::Delete}); }
TEST(HookEnds, TheCloseEnded) { everyKind(Hook::Close, {How::Destroy}); }
// FAILS: the same for a window deleted while its CLOSE hook runs: UBSan "member access within
// address ... which does not point to an object of type 'gui::WINDOW'" in
// gui::WINDOW::handleCloseRequest() window.cpp:551 (the look at the window's destroyed flag
// after CLOSE returns); under valgrind "Invalid read of size 1 ... 253 bytes inside a block of
// size 472 free'd" there. Expected: the close ends quietly.
TEST(HookEnds, DISABLED_TheCloseDeleted) { everyKind(Hook::Close, {How::Delete}); }
TEST(HookEnds, Maximise) { everyKind(Hook::SysCommand, kAll); }
TEST(HookEnds, ButtonMethodByMouse) { everyKind(Hook::ButtonMethod, kAll); }
TEST(HookEnds, CheckBoxClick) { everyKind(Hook::CheckClick, kAll); }
TEST(HookEnds, MouseUpAndMoveDeleted) {
    everyKind(Hook::ButtonUp, {How::Delete});
    everyKind(Hook::Move, {How::Delete});
}
TEST(HookEnds, SecondsTimer) { everyKind(Hook::SecondsTimer, {How::EndWindow, How::Delete}); }
TEST(HookEnds, TimerWithAMessageBoxOpen) {
    const gui::ModalRunner old = gui::setModalRunner({});
    everyKind(Hook::TimerInMessageBox, kAll);
    gui::setModalRunner(old);
}
TEST(HookEnds, APressHookEnteredAgainWhileItPumps) { everyKind(Hook::ReenteredPress, kAll); }

namespace {

// A window inside `owner` (a child, a scroll window, a child of a child, or a top window that
// `owner` owns) whose timer hook ends `owner` in the way given: the window ends with its owner,
// and what its hook draws after that reaches no device.
template <class Owner>
void endOwnerFromChildHook(How how, int inside) {
    SCOPED_TRACE(testing::Message() << "owner " << typeid(Owner).name() << " / " << name(how) << " / inside " << inside);
    Owner* owner = new Owner();
    owner->SIZE(gui::DIMENSION(300, 220));
    owner->SHOW();
    pump();
    std::unique_ptr<GCHILDAPPWINDOW> middle;
    gui::WINDOW* parent = owner;
    if (inside == 2) {
        middle = std::make_unique<GCHILDAPPWINDOW>(owner);
        middle->SIZE(gui::DIMENSION(250, 180));
        middle->SHOW();
        parent = middle.get();
    }
    std::unique_ptr<gui::WINDOW> win;
    Probe<GCHILDAPPWINDOW>* child = nullptr;
    Probe<GSCROLLWINDOW>* scroll = nullptr;
    Probe<GTOPAPPWINDOW>* owned = nullptr;
    if (inside == 1) win.reset(scroll = new Probe<GSCROLLWINDOW>(parent, 400, 300));
    else if (inside == 3) win.reset(owned = new Probe<GTOPAPPWINDOW>(parent));
    else win.reset(child = new Probe<GCHILDAPPWINDOW>(parent));
    win->SIZE(gui::DIMENSION(120, 90));
    win->SHOW();
    pump();
    int result = -1;
    auto end = [&owner, how] {
        if (!owner) return;
        if (how == How::CloseBox) owner->HANDLE()->close();
        else if (how == How::EndWindow) owner->ENDWINDOW();
        else if (how == How::Destroy) owner->DESTROY();
        else {
            delete owner;
            owner = nullptr;
        }
    };
    if (child) child->arm(end, Hook::Tick, &result), child->SETTIMER(5);
    if (scroll) scroll->arm(end, Hook::Tick, &result), scroll->SETTIMER(5);
    if (owned) owned->arm(end, Hook::Tick, &result), owned->SETTIMER(5);
    QTest::qWaitFor([&] { return result >= 0; }, 3000);
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(result, 1) << "the hook drew on after its owner ended";
    EXPECT_FALSE(win->ISVISIBLE());
    if (child) EXPECT_EQ(child->_OGRAPHICS.get(), nullptr);
    if (scroll) EXPECT_EQ(scroll->_OGRAPHICS.get(), nullptr);
    if (owned) EXPECT_EQ(owned->_OGRAPHICS.get(), nullptr);
    win.reset();
    middle.reset();
    delete owner;
    pump();
}

template <class Owner>
void endOwnerEveryWay(std::initializer_list<int> insides) {
    for (How how : kAll)
        for (int inside : insides) endOwnerFromChildHook<Owner>(how, inside);
}

}  // namespace

TEST(HookEnds, AWindowEndsWithItsOwnerEndedFromItsHook) {
    endOwnerEveryWay<GTOPAPPWINDOW>({0, 1, 2});
    endOwnerEveryWay<GSHELLWINDOW>({0, 1, 2});
    endOwnerEveryWay<GDATAWINDOW>({0, 1, 2});
}

// FAILS: a top window made with an owner (GTOPAPPWINDOW(owner), the owner a top, shell or data
// window) is a free top-level window that outlives its owner: its owner closed, ended,
// destroyed or even deleted from its timer hook, the owned window stays visible, keeps its
// canvas and device, and the hook draws on to the screen (12 of 12 cases). With a shell window
// as owner it is not an MDI child either, as the platform's header says a window made with a
// shell owner is. Expected: owned windows end with their owner, as the platform's owned
// windows are destroyed with it, and the hook's drawing after that reaches no device.
TEST(HookEnds, DISABLED_AnOwnedTopWindowEndsWithItsOwner) {
    endOwnerEveryWay<GTOPAPPWINDOW>({3});
    endOwnerEveryWay<GSHELLWINDOW>({3});
    endOwnerEveryWay<GDATAWINDOW>({3});
}

// A modal graphics dialog, shown through the platform's own modal loop, closed, ended or
// destroyed from its timer hook while that loop runs: SHOW returns, the hook's later drawing
// reaches no device.
TEST(HookEnds, AModalDialogEndedFromItsTimerHook) {
    const gui::ModalRunner old = gui::setModalRunner({});
    for (How how : {How::CloseBox, How::EndWindow, How::Destroy}) {
        SCOPED_TRACE(name(how));
        GTOPAPPWINDOW owner;
        owner.SIZE(gui::DIMENSION(300, 200));
        owner.SHOW();
        pump();
        Probe<GDIALOGWINDOW> dlg(&owner, true);
        dlg.SIZE(gui::DIMENSION(200, 150));
        int result = -1;
        dlg.arm(
            [&dlg, how] {
                if (how == How::CloseBox) dlg.HANDLE() ? (void)dlg.HANDLE()->close() : void();
                else if (how == How::EndWindow) dlg.ENDWINDOW();
                else dlg.DESTROY();
            },
            Hook::Tick, &result);
        bool returned = false;
        QTimer::singleShot(100, [&dlg] { dlg.SETTIMER(5); });
        // A safety net: the dialog is ended with ENDDIALOG after 3 s should nothing else end it.
        QTimer::singleShot(3000, [&dlg, &returned] {
            if (!returned) dlg.ENDDIALOG(99);
        });
        dlg.SHOW();
        returned = true;
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(dlg.ISVISIBLE());
        EXPECT_EQ(dlg._OGRAPHICS.get(), nullptr);
        pump();
    }
    gui::setModalRunner(old);
}
