// Graphics windows closed while their own code runs: a PAINT, a TIMEREVENT, a mouse hook or a
// method that a key calls, when it pumps events (a long drawing that keeps the program
// answering), may see the user's close box, the program's ENDWINDOW or DESTROY of the window.
// The canvas stays valid until that code is over, whether the code reaches it through the
// window's field or through a reference it took first, and nothing it draws after the close
// reaches the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "graphics/windows/gshellwindow.h"
#include "graphics/windows/ownerbuttons.h"
#include "graphics/windows/scrollwindow.h"
#include "graphics/windows/transparentforms.h"

using namespace gfx;

namespace {

void pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

enum class How { CloseBox, EndWindow, Destroy };

// The window's own code that the platform runs and that draws. Expose is the PAINT of the
// window's first expose.
enum class Hook { Paint, Timer, ButtonDown, ButtonUp, Move, Key, Expose, Resize };

// The armed hook draws a red square, lets the close request in by pumping events, then draws a
// blue square through a reference to the canvas and a blue line through the window's field.
// The key's hook is the window's method that Enter on its owner-drawn button calls.
template <class Base>
class ClosingWindow : public Base {
public:
    template <class... Args>
    explicit ClosingWindow(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->registerMethod("DRAWNOW", [this] { run(Hook::Key); });
    }
    void PAINT() override { run(Hook::Paint); }
    void TIMEREVENT(unsigned) override { run(Hook::Timer); }
    void MOUSEBUTTONDOWN(gui::MouseEvent&) override { run(Hook::ButtonDown); }
    void MOUSEBUTTONUP(gui::MouseEvent&) override { run(Hook::ButtonUp); }
    void MOUSEMOVE(gui::MouseEvent&) override { run(Hook::Move); }
    void RESIZE(gui::ResizeEvent& event) override {
        Base::RESIZE(event);
        run(Hook::Resize);
    }
    // Arms the hook given to close the window in the way given, once.
    void arm(std::function<void()> close, Hook hook = Hook::Paint) {
        close_ = std::move(close);
        hook_ = hook;
        armed_ = true;
    }
    bool closedBeforePaintEnded = false;
    bool finished = false;

private:
    void run(Hook hook) {
        if (!armed_ || hook != hook_) return;
        armed_ = false;
        GRAPHICS& g = *this->_OGRAPHICS;
        g.SETLINECOLOR(gui::COLOR(255, 0, 0)).SETFILLCOLOR(gui::COLOR(255, 0, 0));
        g.PAINTRECTANGLE(5, 5, 20, 20, 1.0);
        QTimer::singleShot(0, close_);
        pump();
        closedBeforePaintEnded = this->_OGRAPHICS != nullptr && g._ODEVICE == nullptr;
        g.SETLINECOLOR(gui::COLOR(0, 0, 255)).SETFILLCOLOR(gui::COLOR(0, 0, 255));
        g.PAINTRECTANGLE(40, 5, 20, 20, 1.0);
        this->_OGRAPHICS->PAINTLINE(0, 0, 60, 60);
        this->_OGRAPHICS->PAINTERASECANVAS();
        finished = true;
    }
    bool armed_ = false;
    Hook hook_ = Hook::Paint;
    std::function<void()> close_;
};

using Top = ClosingWindow<GTOPAPPWINDOW>;
using Child = ClosingWindow<GCHILDAPPWINDOW>;
using Scroll = ClosingWindow<GSCROLLWINDOW>;
using Data = ClosingWindow<GDATAWINDOW>;
using Dialog = ClosingWindow<GDIALOGWINDOW>;
using Shell = ClosingWindow<GSHELLWINDOW>;

// Screen pixel at y-up (x, y), as 0xRRGGBB.
uint32_t at(const QImage& screen, int x, int y) { return screen.pixel(x, screen.height() - 1 - y) & 0xFFFFFF; }

// Runs the hook as the platform does: the program repaints, the window's timer ticks, the user
// presses, moves or lets go of the mouse on the window or presses Enter on its button.
template <class W>
void enter(W& win, Hook hook, const std::function<bool()>& done) {
    // The widget under the pointer gets a mouse event; one that does not take it (a shell's
    // empty MDI client) passes it on to the window.
    const QPoint at(50, 40);
    QWidget* under = win.surface()->childAt(at);
    QWidget* target = under ? under : win.surface();
    const QPoint pos = target->mapFrom(win.surface(), at);
    switch (hook) {
        case Hook::Paint: win.PAINTNEW(); break;
        case Hook::Expose:
            win.SHOW();
            EXPECT_TRUE(QTest::qWaitFor(done, 2000));
            break;
        case Hook::Timer:
            win.SETTIMER(5);
            EXPECT_TRUE(QTest::qWaitFor(done, 2000));
            break;
        case Hook::Resize: win.SIZE(gui::DIMENSION(130, 95)); break;
        case Hook::ButtonDown: QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos); break;
        case Hook::ButtonUp:
        case Hook::Move:
            QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos);
            QTest::mouseMove(target, pos + QPoint(3, 2));
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos + QPoint(3, 2));
            break;
        case Hook::Key: {
            GTRANSPUSHBUTTON button(&win, 9, gui::POINT(70, 5), gui::DIMENSION(40, 20), "Draw", "DRAWNOW");
            button.SHOW();
            QWidget* top = win.HANDLE()->window();
            QApplication::setActiveWindow(top);
            button.SETFOCUS();
            pump();
            ASSERT_TRUE(button.focused());
            QTest::keyClick(top->windowHandle(), Qt::Key_Return);
            break;
        }
    }
}

// Shows the window, closes it during the hook in the way given and checks what the screen
// shows: the square drawn before the close, nothing drawn after it.
template <class W>
void closeDuringPaint(W& win, How how, Hook hook = Hook::Paint) {
    pump();
    ASSERT_NE(win._OGRAPHICS.get(), nullptr);
    win.arm(
        [&win, how] {
            if (how == How::CloseBox) win.HANDLE()->close();
            else if (how == How::EndWindow) win.ENDWINDOW();
            else win.DESTROY();
        },
        hook);
    enter(win, hook, [&win] { return win.finished; });
    EXPECT_TRUE(win.finished);
    EXPECT_TRUE(win.closedBeforePaintEnded);
    EXPECT_EQ(win._OGRAPHICS.get(), nullptr);  // the window let go of its canvas once the PAINT ended
    const QImage* screen = win.screenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(at(*screen, 10, 10), 0xFF0000u);
    EXPECT_NE(at(*screen, 45, 10), 0x0000FFu);  // not one pixel after the close
    EXPECT_NE(at(*screen, 30, 30), 0x0000FFu);
    // The window, closed, goes on answering the program without a canvas.
    win.PAINTNEW();
    pump();
}

// A window of kind W made with `args`, shown at `size` and closed during the hook.
template <class W, class... Args>
void closeShownDuringPaint(How how, Hook hook, const gui::DIMENSION& size, Args&&... args) {
    W win(std::forward<Args>(args)...);
    win.SIZE(size);
    win.SHOW();
    closeDuringPaint(win, how, hook);
}

// Each window kind, closed in each way it can be during the hook.
void closeEveryKindDuringHook(Hook hook) {
    for (How how : {How::CloseBox, How::EndWindow, How::Destroy}) {
        SCOPED_TRACE(int(how));
        closeShownDuringPaint<Top>(how, hook, gui::DIMENSION(120, 90));
        closeShownDuringPaint<Data>(how, hook, gui::DIMENSION(120, 90));
        closeShownDuringPaint<Dialog>(how, hook, gui::DIMENSION(120, 90), nullptr, false);
        closeShownDuringPaint<Shell>(how, hook, gui::DIMENSION(200, 150));
        // A child window has no close box.
        if (how == How::CloseBox) continue;
        GTOPAPPWINDOW owner;
        owner.SIZE(gui::DIMENSION(300, 200));
        owner.SHOW();
        pump();
        closeShownDuringPaint<Child>(how, hook, gui::DIMENSION(120, 90), &owner);
        closeShownDuringPaint<Scroll>(how, hook, gui::DIMENSION(120, 90), &owner, 400, 300);
    }
}

// Deletes itself from the armed hook, which draws on through the reference to the canvas it
// took and then tells whether the canvas it drew on had lost its device.
template <class Base>
class DeletingWindow : public Base {
public:
    template <class... Args>
    explicit DeletingWindow(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->registerMethod("DRAWNOW", [this] { run(); });
    }
    void PAINT() override { run(); }
    void TIMEREVENT(unsigned) override { run(); }
    void MOUSEBUTTONDOWN(gui::MouseEvent&) override { run(); }
    std::function<void()> deleteThis;
    int* drewWithoutDevice = nullptr;

private:
    // Touches nothing of the window after the pump.
    void run() {
        if (!deleteThis) return;
        QTimer::singleShot(0, std::move(deleteThis));
        int* result = drewWithoutDevice;
        GRAPHICS& g = *this->_OGRAPHICS;
        pump();
        g.PAINTRECTANGLE(40, 5, 20, 20, 1.0);
        g.PAINTLINE(0, 0, 60, 60);
        *result = g._ODEVICE == nullptr ? 1 : 0;
    }
};

// A window of kind W made with `args`, shown, and deleted from its hook.
template <class W, class... Args>
void deleteDuringHook(Hook hook, Args&&... args) {
    auto* win = new DeletingWindow<W>(std::forward<Args>(args)...);
    win->SIZE(gui::DIMENSION(200, 150));
    if (hook != Hook::Expose) win->SHOW();
    pump();
    int drewWithoutDevice = -1;
    win->drewWithoutDevice = &drewWithoutDevice;
    win->deleteThis = [&win] {
        delete win;
        win = nullptr;
    };
    enter(*win, hook, [&] { return drewWithoutDevice >= 0; });
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win, nullptr);
    EXPECT_EQ(drewWithoutDevice, 1);
    delete win;
}

// A child window whose owner, a top or a shell window, is deleted during the child's hook:
// by the hook itself, or by the owner's own timer hook running inside it (which then returns
// before the child's hook does).
void deleteOwnerDuringHook(bool shell, Hook hook, bool fromOwnersTimer) {
    gui::WINDOW* owner = nullptr;
    int ownerDrewWithoutDevice = -1;
    const auto deleteOwner = [&owner] {
        delete owner;
        owner = nullptr;
    };
    if (shell) owner = new GSHELLWINDOW();
    else owner = new DeletingWindow<GTOPAPPWINDOW>();
    owner->SIZE(gui::DIMENSION(300, 200));
    owner->SHOW();
    pump();
    Child win(owner);
    win.SIZE(gui::DIMENSION(120, 90));
    if (hook != Hook::Expose) win.SHOW();
    pump();
    std::function<void()> close = deleteOwner;
    if (fromOwnersTimer) {
        auto* top = dynamic_cast<DeletingWindow<GTOPAPPWINDOW>*>(owner);
        ASSERT_NE(top, nullptr);
        close = [top, deleteOwner, &ownerDrewWithoutDevice] {
            top->deleteThis = deleteOwner;
            top->drewWithoutDevice = &ownerDrewWithoutDevice;
            top->SETTIMER(5);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ownerDrewWithoutDevice >= 0; }, 2000));
        };
    }
    win.arm(close, hook == Hook::Expose ? Hook::Paint : hook);
    enter(win, hook, [&win] { return win.finished; });
    pump();
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(win.finished);
    EXPECT_TRUE(win.closedBeforePaintEnded);
    EXPECT_EQ(win._OGRAPHICS.get(), nullptr);
    EXPECT_FALSE(win.ISVISIBLE());
    if (fromOwnersTimer) EXPECT_EQ(ownerDrewWithoutDevice, 1);
    delete owner;
}

}  // namespace

TEST(CloseDuringPaint, EveryWindowKindKeepsItsCanvasUntilThePaintEnds) { closeEveryKindDuringHook(Hook::Paint); }

// The hooks besides PAINT that the platform runs and that may draw.
TEST(CloseDuringHook, EveryWindowKindKeepsItsCanvasUntilItsTimerHookEnds) { closeEveryKindDuringHook(Hook::Timer); }

TEST(CloseDuringHook, EveryWindowKindKeepsItsCanvasUntilItsMouseHooksEnd) {
    for (Hook hook : {Hook::ButtonDown, Hook::ButtonUp, Hook::Move}) {
        SCOPED_TRACE(int(hook));
        closeEveryKindDuringHook(hook);
    }
}

TEST(CloseDuringHook, EveryWindowKindKeepsItsCanvasUntilTheMethodOfAKeyEnds) { closeEveryKindDuringHook(Hook::Key); }

// The close comes during a PAINT that the window's own expose started (the first showing of
// the window, or a repaint after it was uncovered at a new size).
TEST(CloseDuringPaint, ThePaintOfAnExposeKeepsTheCanvasToo) {
    Top win;
    win.SIZE(gui::DIMENSION(120, 90));
    win.arm([&win] { win.HANDLE()->close(); });
    win.SHOW();
    // A window system takes a moment to show the window and expose it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return win.finished; }, 5000));
    EXPECT_TRUE(win.closedBeforePaintEnded);
    EXPECT_EQ(win._OGRAPHICS.get(), nullptr);
}

// A window that its own code deletes (its PAINT, of a repaint or of an expose, its timer, mouse
// or key code): the platform's event and the repaint end quietly, and the code's drawing
// through the canvas it took goes nowhere.
TEST(CloseDuringHook, EveryWindowKindDeletedFromItsOwnCodeGoesQuietly) {
    for (Hook hook : {Hook::Paint, Hook::Expose, Hook::Timer, Hook::ButtonDown, Hook::Key}) {
        SCOPED_TRACE(int(hook));
        deleteDuringHook<GTOPAPPWINDOW>(hook);
        deleteDuringHook<GDATAWINDOW>(hook);
        deleteDuringHook<GDIALOGWINDOW>(hook, nullptr, false);
        deleteDuringHook<GSHELLWINDOW>(hook);
        GTOPAPPWINDOW owner;
        owner.SIZE(gui::DIMENSION(300, 200));
        owner.SHOW();
        pump();
        deleteDuringHook<GCHILDAPPWINDOW>(hook, &owner);
        deleteDuringHook<GSCROLLWINDOW>(hook, &owner, 400, 300);
    }
}

// The platform's windows end with their parent: a child window whose owner is deleted while
// the child's code runs (its expose, timer, mouse, key or resize hook) ends as if closed, and
// its widget, inside one of its events, stays until that event is over.
TEST(CloseDuringHook, AChildWindowEndsWithItsOwnerDeletedFromItsCode) {
    for (bool shell : {false, true})
        for (Hook hook : {Hook::Expose, Hook::Timer, Hook::ButtonDown, Hook::Key, Hook::Resize}) {
            SCOPED_TRACE(testing::Message() << "shell " << shell << " hook " << int(hook));
            deleteOwnerDuringHook(shell, hook, false);
        }
    for (Hook hook : {Hook::Expose, Hook::ButtonDown}) {
        SCOPED_TRACE(testing::Message() << "owner's timer inside hook " << int(hook));
        deleteOwnerDuringHook(false, hook, true);
    }
}

// A window ended during its hook, which then shows it again (or the program does later), stays
// ended: no blank window without a canvas appears.
TEST(CloseDuringHook, AWindowEndedDuringItsHookStaysEndedWhenShownAgain) {
    GTOPAPPWINDOW owner;
    owner.SIZE(gui::DIMENSION(300, 200));
    owner.SHOW();
    const auto check = [](auto& win, How how) {
        win.SIZE(gui::DIMENSION(120, 90));
        win.SHOW();
        pump();
        win.arm(
            [&win, how] {
                if (how == How::CloseBox) win.HANDLE()->close();
                else if (how == How::EndWindow) win.ENDWINDOW();
                else win.DESTROY();
                win.SHOW();
            },
            Hook::Timer);
        enter(win, Hook::Timer, [&win] { return win.finished; });
        EXPECT_FALSE(win.ISVISIBLE());
        win.SHOW();
        pump();
        EXPECT_FALSE(win.ISVISIBLE());
        EXPECT_EQ(win._OGRAPHICS.get(), nullptr);
    };
    for (How how : {How::CloseBox, How::EndWindow, How::Destroy}) {
        SCOPED_TRACE(int(how));
        Top top;
        check(top, how);
        if (how == How::CloseBox) continue;
        Child child(&owner);
        check(child, how);
    }
}
