// A window left alone does nothing: the owner-drawn controls, which repaint themselves when
// their graphics owner is exposed, must not expose the owner again by repainting. Each owner
// (a top window, a transparent dialog and data window, a tab window's page) holds one control
// (the transparent and the opaque push button, the transparent group box and fixed icon) and is
// left idle once shown; the window may be exposed a few times while it settles, not on and on.
// Runs offscreen and once more on an X server of its own (IdleWindowsOnAnXDisplay).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "graphics/windows/groupicon.h"
#include "graphics/windows/ownerbuttons.h"
#include "graphics/windows/tabwindow.h"
#include "graphics/windows/transparentforms.h"

using namespace gfx;

namespace {

// The exposes of every window of a case.
int exposes = 0;

template <class Base>
class Counted : public Base {
public:
    using Base::Base;
    void EXPOSE(gui::ExposeEvent& event) override {
        ++exposes;
        Base::EXPOSE(event);
    }
    void PAINT() override {
        // Something on the canvas for the transparent controls to show.
        this->_OGRAPHICS->SETBACKGROUNDCOLOR(11);
        this->_OGRAPHICS->PAINTERASECANVAS();
    }
};

// CPU time this thread used, in seconds.
double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Processes events for `ms` milliseconds, as the program's event loop does while the user
// does nothing.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets a window just shown be placed and painted: until a tenth of a second passes without an
// expose, or a second in all.
void settle() {
    for (int i = 0; i < 10; ++i) {
        exposes = 0;
        idle(100);
        if (exposes == 0) return;
    }
}

enum class Owner { Top, Dialog, Data, TabPage };
enum class Control { TransButton, FormButton, GroupBox, FixedIcon, FixedText, CheckBox };

const char* name(Owner o) {
    switch (o) {
        case Owner::Top: return "GTOPAPPWINDOW";
        case Owner::Dialog: return "GDIALOGWINDOW";
        case Owner::Data: return "GDATAWINDOW";
        default: return "a tab window's page";
    }
}
const char* name(Control c) {
    switch (c) {
        case Control::TransButton: return "GTRANSPUSHBUTTON";
        case Control::FormButton: return "GFORMPUSHBUTTON";
        case Control::GroupBox: return "GTRANSGROUPBOX";
        case Control::FixedIcon: return "GTRANSFIXEDICON";
        case Control::FixedText: return "FIXEDTEXT";
        default: return "CHECKBOX";
    }
}

std::unique_ptr<gui::CONTROL> makeControl(Control c, gui::WINDOW* owner) {
    switch (c) {
        case Control::TransButton:
            return std::make_unique<GTRANSPUSHBUTTON>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(100, 30), "Button");
        case Control::FormButton:
            return std::make_unique<GFORMPUSHBUTTON>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(100, 30), "Button");
        case Control::GroupBox: {
            auto box = std::make_unique<GTRANSGROUPBOX>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(150, 80));
            box->CAPTION("Group");
            return box;
        }
        case Control::FixedIcon: return std::make_unique<GTRANSFIXEDICON>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(32, 32));
        case Control::FixedText: {
            auto t = std::make_unique<gui::FIXEDTEXT>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(100, 20));
            t->CAPTION("Text");
            return t;
        }
        default: {
            auto t = std::make_unique<gui::CHECKBOX>(owner, 1, gui::POINT(20, 20), gui::DIMENSION(100, 20));
            t->CAPTION("Check");
            return t;
        }
    }
}

struct Measured {
    int exposes = 0;
    double cpu = 0;
};

// Shows the owner with the control, lets it settle, then counts the exposes and the CPU time
// of `idleMs` of doing nothing.
Measured idleWith(Owner o, Control c, int idleMs) {
    std::unique_ptr<gui::WINDOW> top, holder, page;
    gui::WINDOW* owner = nullptr;
    switch (o) {
        case Owner::Top: top = std::make_unique<Counted<GTOPAPPWINDOW>>(); owner = top.get(); break;
        case Owner::Dialog: top = std::make_unique<Counted<GDIALOGWINDOW>>(); owner = top.get(); break;
        case Owner::Data: top = std::make_unique<Counted<GDATAWINDOW>>(); owner = top.get(); break;
        case Owner::TabPage: {
            top = std::make_unique<Counted<GTOPAPPWINDOW>>();
            auto tabs = std::make_unique<GTABWINDOW>(top.get());
            tabs->SIZE(gui::DIMENSION(360, 260));
            page = std::make_unique<Counted<GCHILDAPPWINDOW>>(tabs.get());
            tabs->oTabControl()->APPENDTAB(page.get(), "Page");
            owner = page.get();
            holder = std::move(tabs);
            break;
        }
    }
    top->SIZE(gui::DIMENSION(400, 300));
    std::unique_ptr<gui::CONTROL> control = makeControl(c, owner);
    control->SHOW();
    if (auto* form = dynamic_cast<GDATAWINDOW*>(owner)) form->POSTINIT();
    if (auto* dialog = dynamic_cast<GDIALOGWINDOW*>(owner)) dialog->POSTINIT();
    top->SHOW();
    if (holder) holder->SHOW();
    QWidget* window = top->HANDLE()->window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    exposes = 0;
    const double before = cpuSeconds();
    idle(idleMs);
    Measured m{exposes, cpuSeconds() - before};
    control.reset();
    page.reset();
    holder.reset();
    top.reset();
    QApplication::processEvents();
    return m;
}

// Each control on the owner, idle for a while: a window repainting without end is exposed
// thousands of times a second and keeps a core busy.
void keepsIdle(Owner o) {
    constexpr int kIdleMs = 300;
    for (Control c : {Control::TransButton, Control::FormButton, Control::GroupBox, Control::FixedIcon,
                      Control::FixedText, Control::CheckBox}) {
        SCOPED_TRACE(std::string(name(c)) + " on " + name(o));
        const Measured m = idleWith(o, c, kIdleMs);
        // Nothing happens to the window: no expose at all is due; a stray one from the window
        // system may come.
        EXPECT_LE(m.exposes, 2);
        // A generous bound on what doing nothing costs.
        EXPECT_LT(m.cpu, 0.25 * kIdleMs / 1000.0);
    }
}

}  // namespace

TEST(IdleWindow, ControlsOnATopWindow) { keepsIdle(Owner::Top); }
TEST(IdleWindow, ControlsOnATransparentDialog) { keepsIdle(Owner::Dialog); }
TEST(IdleWindow, ControlsOnATransparentDataWindow) { keepsIdle(Owner::Data); }
TEST(IdleWindow, ControlsOnATabWindowsPage) { keepsIdle(Owner::TabPage); }

namespace {

template <class Button>
class CountedFaces : public Button {
public:
    using Button::Button;
    void PAINTNEW() override {
        ++faces;
        Button::PAINTNEW();
    }
    int faces = 0;
};

}  // namespace

// The owner exposed over a button once: one copy from the refresh bitmap and one face painted,
// and nothing more after it.
TEST(IdleWindow, AnExposeOverAButtonPaintsItsFaceOnce) {
    Counted<GTOPAPPWINDOW> owner;
    owner.SIZE(gui::DIMENSION(400, 300));
    CountedFaces<GTRANSPUSHBUTTON> trans(&owner, 1, gui::POINT(20, 20), gui::DIMENSION(100, 30), "Trans");
    CountedFaces<GFORMPUSHBUTTON> form(&owner, 2, gui::POINT(200, 20), gui::DIMENSION(100, 30), "Form");
    trans.SHOW();
    form.SHOW();
    owner.SHOW();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.HANDLE()->window()));
    settle();
    for (auto* button : std::initializer_list<gui::CONTROL*>{&trans, &form}) {
        trans.faces = form.faces = 0;
        exposes = 0;
        owner.surface()->repaint(button->HANDLE()->geometry());
        idle(100);
        EXPECT_EQ(exposes, 1);
        EXPECT_EQ(trans.faces + form.faces, 1);
    }
}
