/*
 * Gives the platform's MDI shell window a graphics canvas by combining it with GraphicsWindowCore.
 * It installs SHELLWINPROC as its MDI client's window procedure and shows the screen image as the
 * client's picture. SHELLWINPROC finds the shell above a client and turns the client's paint into
 * INTERNREFRESH, except while the shell is being resized, when erases are forwarded instead.
 * DISPATCH keeps _LRESIZEAKTIV through a resize and passes sizing and its end on to zoomed
 * children that paint. It repaints after restore or maximize and runs timer 1. INTERNREFRESH
 * repaints everything when the size changed or there is no refresh bitmap; otherwise it copies the
 * canvas back from that bitmap.
 */
#include "graphics/windows/gshellwindow.h"

#include <QToolBar>
#include <QWidget>

#include "widgets/menu.h"

namespace gfx {

namespace {
// The walk starts at the client's parent, so a client is never taken for its own shell; null when
// no ancestor is a shell.
GSHELLWINDOW* shellOfClient(QWidget* client) {
    for (QWidget* w = client ? client->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* shell = dynamic_cast<GSHELLWINDOW*>(gui::GUIOBJECT::fromHandle(w))) return shell;
    return nullptr;
}
}  // namespace

intptr_t SHELLWINPROC(QWidget* hWnd, uint32_t uMsg, uintptr_t wParam, intptr_t lParam) {
    if (!hWnd) return 0;
    // The erase is forwarded to the shell only while it is being resized; in all cases 0 is
    // returned without the class procedure.
    if (uMsg == gui::WM_ERASEBKGND) {
        GSHELLWINDOW* shell = shellOfClient(hWnd);
        if (shell && shell->_LRESIZEAKTIV) shell->SENDMESSAGE(gui::WM_ERASEBKGND, wParam, lParam);
        return 0;
    }
    if (uMsg == gui::WM_PAINT) {
        GSHELLWINDOW* shell = shellOfClient(hWnd);
        if (shell && !shell->_LRESIZEAKTIV) {
            const gui::WINDOW::OwnCode running(shell);
            const std::weak_ptr<const bool> alive = shell->lifetime();
            // Inside the client's paint: the refresh must not ask for another one.
            shell->setInExpose(true);
            shell->INTERNREFRESH();
            // INTERNREFRESH may delete the shell, so the flag is lowered only if it is still
            // alive.
            if (!alive.expired()) shell->setInExpose(false);
        }
        return 0;
    }
    return gui::MdiClient::classWindowProc(hWnd, uMsg, wParam, lParam);
}

GSHELLWINDOW::GSHELLWINDOW(gui::WINDOW* owner) : gui::SHELLWINDOW(owner), GraphicsWindowCore(this) {
    if (gui::MdiClient* client = MDICLIENT()) {
        // The procedure and the picture callback refer to this shell; the destructor removes both.
        client->setWindowProc(&SHELLWINPROC);
        client->setPicture([this] { return screen(); });
    }
    _NDEVICETYP = kWindowDevice;
    _OGRAPHICS = std::make_unique<GRAPHICS>(this);
    _OGRAPHICS->SETBACKGROUNDCOLOR(7);
    // No size equals −1, so the first refresh always takes the full-repaint path.
    nLastWidth = -1;
    nLastHeight = -1;
    _LRESIZEAKTIV = false;
}

GSHELLWINDOW::~GSHELLWINDOW() {
    if (gui::MdiClient* client = MDICLIENT()) {
        client->setWindowProc({});
        client->setPicture({});
    }
    setTimer(0);
    releaseCanvas();
}

std::vector<gui::WINDOW*> GSHELLWINDOW::paintingChildren() const {
    std::vector<gui::WINDOW*> out;
    for (gui::GUIOBJECT* child : GETALLCHILDREN()) {
        auto* w = dynamic_cast<gui::WINDOW*>(child);
        // Only graphics windows and objects with a PAINTNEW take part in the resize messages.
        if (w && (dynamic_cast<GraphicsWindowCore*>(w) || w->hasMethod("PAINTNEW"))) out.push_back(w);
    }
    return out;
}

void GSHELLWINDOW::sendSizing(gui::WINDOW* child) {
    const POINT o = child->ORIGIN();
    const DIMENSION s = child->SIZE();
    gdi::RECT rect{o.X(), o.Y(), o.X() + s.WIDTH(), o.Y() + s.HEIGHT()};
    // The rectangle is built from the child's current origin and size, with the bottom-right
    // corner as the dragged edge.
    child->SENDMESSAGE(gui::WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<intptr_t>(&rect));
}

intptr_t GSHELLWINDOW::DISPATCH(gui::Event& event) {
    // The base handler runs first; its result is returned unchanged after the shell's own
    // handling.
    const intptr_t result = gui::SHELLWINDOW::DISPATCH(event);
    switch (event.MESSAGE()) {
        case gui::WM_SIZING:
            _LRESIZEAKTIV = true;
            for (gui::WINDOW* child : paintingChildren())
                if (child->ISZOOMED()) sendSizing(child);
            break;
        case gui::WM_EXITSIZEMOVE: {
            const bool was = _LRESIZEAKTIV;
            _LRESIZEAKTIV = false;  // down before the repaint, or its expose would be ignored
            // The repaint runs PAINT, which may delete the window: nothing of it after.
            const std::weak_ptr<const bool> alive = lifetime();
            if (was) repaintWhole();
            if (alive.expired()) break;
            for (gui::WINDOW* child : paintingChildren())
                if (child->ISZOOMED()) child->SENDMESSAGE(gui::WM_EXITSIZEMOVE, 0, 0);
            break;
        }
        case WM_SYSCOMMAND:
            if (event.WPARAM() == SC_RESTORE || event.WPARAM() == SC_MAXIMIZE) {
                const std::weak_ptr<const bool> alive = lifetime();
                repaintWhole();
                if (alive.expired()) break;
                for (gui::WINDOW* child : paintingChildren()) {
                    sendSizing(child);
                    child->SENDMESSAGE(gui::WM_EXITSIZEMOVE, 0, 0);
                }
            }
            break;
        case gui::WM_TIMER:
            // Only timer 1, the one setTimer starts, reaches TIMEREVENT, and only while an
            // interval is set.
            if (event.WPARAM() == 1 && nTimerInterval > 0) TIMEREVENT(nTimerInterval);
            break;
        default: break;
    }
    return result;
}

void GSHELLWINDOW::SETTIMER(unsigned interval) { setTimer(interval); }

void GSHELLWINDOW::DESTROY() {
    // destroyCanvas comes before the base DESTROY; it keeps the canvas while a drawing of this
    // window is still running.
    destroyCanvas();
    setTimer(0);
    gui::SHELLWINDOW::DESTROY();
}

void GSHELLWINDOW::PAINTNEW() {
    if (!_OGRAPHICS) return;
    const Running repaint(*this);
    _OGRAPHICS->INTERNSETDEVPAR();
    const int w = _OGRAPHICS->_ODIM.WIDTH(), h = _OGRAPHICS->_ODIM.HEIGHT();
    // A canvas of 10 pixels or fewer either way is not painted; e.g. 10×300 draws nothing.
    if (w <= 10 || h <= 10) return;
    _OGRAPHICS->SETCLIPREGION(0, 0, w, h, 0.0);
    // The clip is reset even for an iconic or hidden window; only PAINT and the children are
    // skipped.
    if (ISICONIC() || !ISVISIBLE()) return;
    const std::weak_ptr<const bool> alive = lifetime();
    PAINT();
    if (alive.expired()) return;
    childPass(nullptr);
    // Our tool bars are flat ones; a flat bar shows the canvas change only when redrawn.
    if (widgets::TOOLBAR* bar = widgets::windowToolBar(this); bar && bar->qtoolbar() && bar->qtoolbar()->isVisible())
        bar->qtoolbar()->repaint();
}

void GSHELLWINDOW::INTERNREFRESH() {
    if (!_OGRAPHICS) return;
    const DIMENSION size = CANVASAREA().SIZE();
    // A missing refresh bitmap or a size different from the last full repaint forces erase and
    // PAINTNEW; otherwise the whole area is copied from the bitmap.
    if (!_OGRAPHICS->_PREFRESHMEMDC || size.WIDTH() != nLastWidth || size.HEIGHT() != nLastHeight) {
        eraseScreen();
        const std::weak_ptr<const bool> alive = lifetime();
        PAINTNEW();
        if (alive.expired()) return;
        // The size is recorded only after a paint that left the window alive.
        nLastWidth = size.WIDTH();
        nLastHeight = size.HEIGHT();
        return;
    }
    _OGRAPHICS->INTERNREFRESH(BOUNDINGBOX(POINT(0, 0), size));
}

void GSHELLWINDOW::EXPOSE(gui::ExposeEvent& event) {
    gui::SHELLWINDOW::EXPOSE(event);
    // The base expose runs first, then the canvas is shown; the full repaint is PAINTNEW.
    expose(&event, [this] { PAINTNEW(); });
}

}  // namespace gfx
