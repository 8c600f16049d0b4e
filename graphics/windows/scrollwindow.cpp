/*
 * Shows a fixed-size canvas in a child window and scrolls it with percentage scroll bars when it
 * is larger than the client area. Each bar runs from 0 to 100, and its position maps linearly onto
 * the canvas overhang, which becomes the scroll offset of the GRAPHICS object. The vertical bar is
 * inverted: thumb 100 means offset 0. TOGGLESCROLLBARS creates or drops the bars after resizes and
 * canvas size changes. PAINTNEW and EXPOSE repaint through the GRAPHICS refresh, and paint client
 * area beyond the canvas with the window background.
 */
#include "graphics/windows/scrollwindow.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "graphics/canvas/numeric.h"

namespace gfx {

// ---- scroll bar -----------------------------------------------------------------------------------

WindowScrollBar::WindowScrollBar(QWidget* parent, Qt::Orientation orientation) : bar_(new QScrollBar(orientation, parent)) {
    // Thumb positions are percentages of the scrollable range, not pixels.
    bar_->setRange(0, 100);
}

// The QPointer yields null if the bar was already deleted with its parent, and deleting null does
// nothing.
WindowScrollBar::~WindowScrollBar() { delete bar_.data(); }

int WindowScrollBar::THUMBPOSITION() const { return bar_ ? bar_->value() : 0; }

void WindowScrollBar::THUMBPOSITION(int position) {
    if (!bar_) return;
    // Without the blocker, valueChanged would re-enter HORIZONTALSCROLL or VERTICALSCROLL, which
    // themselves set the thumb.
    const QSignalBlocker quiet(bar_.data());  // setting the thumb from code is no scroll request
    bar_->setValue(std::clamp(position, 0, 100));
}

void WindowScrollBar::SHOW() {
    if (bar_) bar_->show();
}

int WindowScrollBar::thickness() const {
    return bar_ ? bar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_.data()) : 0;
}

// ---- window --------------------------------------------------------------------------------------

GSCROLLWINDOW::GSCROLLWINDOW(gui::WINDOW* owner, std::optional<int> width, std::optional<int> height)
    : gui::CHILDAPPWINDOW(owner, true), GraphicsWindowCore(this) {
    const DIMENSION client = canvasAreaSize();
    nCanvasWidth = width.value_or(client.WIDTH());
    nCanvasHeight = height.value_or(client.HEIGHT());
    _NDEVICETYP = kWindowDevice;
    _OGRAPHICS = std::make_unique<GRAPHICS>(this, nCanvasWidth, nCanvasHeight);
    lSizing = false;
    lPainted = false;
    nLastHorzPos = nLastVertPos = 0;
}

GSCROLLWINDOW::~GSCROLLWINDOW() {
    setTimer(0);
    releaseCanvas();
}

DIMENSION GSCROLLWINDOW::canvasAreaSize() const {
    DIMENSION size = CANVASAREA().SIZE();
    int w = size.WIDTH(), h = size.HEIGHT();
    // The bars sit inside the client area, so each one present takes its thickness from the canvas
    // area; the result never goes below zero.
    if (oVertScrollBar) w -= oVertScrollBar->thickness();
    if (oHorzScrollBar) h -= oHorzScrollBar->thickness();
    return DIMENSION(std::max(w, 0), std::max(h, 0));
}

void GSCROLLWINDOW::placeBars() {
    QWidget* s = surface();
    if (!s) return;
    const int W = s->width(), H = s->height();
    const int v = oVertScrollBar ? oVertScrollBar->thickness() : 0;
    const int hb = oHorzScrollBar ? oHorzScrollBar->thickness() : 0;
    // The horizontal bar is shortened by the vertical bar's thickness so the bottom-right corner
    // stays free for it.
    if (oHorzScrollBar && oHorzScrollBar->bar()) oHorzScrollBar->bar()->setGeometry(0, H - hb, W - v, hb);
    if (oVertScrollBar && oVertScrollBar->bar()) oVertScrollBar->bar()->setGeometry(W - v, 0, v, H - hb);
}

void GSCROLLWINDOW::TOGGLESCROLLBARS() {
    const auto make = [this](Qt::Orientation o, int thumb) {
        auto bar = std::make_unique<WindowScrollBar>(surface(), o);
        // A new horizontal bar starts at 0 (left edge); a new vertical bar starts at 100, which
        // the inverted vertical mapping turns into offset 0 (top).
        bar->THUMBPOSITION(thumb);
        // The connection's context is the scroll bar itself, so deleting the bar in reset() also
        // drops this handler.
        QObject::connect(bar->bar(), &QScrollBar::valueChanged, bar->bar(), [this, o](int value) {
            const ScrollEvent e{true, SB_THUMBTRACK, o == Qt::Horizontal ? value : value};
            if (o == Qt::Horizontal) {
                HORIZONTALSCROLL(e);
            } else {
                VERTICALSCROLL(e);
            }
        });
        return bar;
    };
    // The bars take room from the client area, so the second test sees the first bar.
    for (int pass = 0; pass < 2; ++pass) {
        const DIMENSION client = canvasAreaSize();
        if (nCanvasWidth > client.WIDTH()) {
            // This test uses the client size taken before the vertical bar may appear below; the
            // second pass repeats it with that bar in place.
            if (!oHorzScrollBar) oHorzScrollBar = make(Qt::Horizontal, 0);
            oHorzScrollBar->SHOW();
        } else if (oHorzScrollBar) {
            oHorzScrollBar.reset();
            // Without its bar the canvas can no longer be scrolled sideways, so the view returns
            // to its left edge.
            if (_OGRAPHICS) _OGRAPHICS->_NSCROLLOFFSX = 0;
        }
        // The client size is measured again here so that a horizontal bar added just above, which
        // reduces the height, is taken into account.
        if (nCanvasHeight > canvasAreaSize().HEIGHT()) {
            if (!oVertScrollBar) oVertScrollBar = make(Qt::Vertical, 100);
            oVertScrollBar->SHOW();
        } else if (oVertScrollBar) {
            oVertScrollBar.reset();
            if (_OGRAPHICS) _OGRAPHICS->_NSCROLLOFFSY = 0;
        }
    }
    placeBars();
}

void GSCROLLWINDOW::HORIZONTALSCROLL(const ScrollEvent& event) {
    // The bar's own handling: the thumb goes where the event says.
    if (event.ISWINDOWSCROLL() && oHorzScrollBar) oHorzScrollBar->THUMBPOSITION(event.POSITION());
    // Returns early when the event did not come from the window's scroll bar, when it is
    // SB_LINEUP, or when the position has not changed since the last scroll.
    if (!event.ISWINDOWSCROLL() || event.type == SB_LINEUP || event.POSITION() == nLastHorzPos) return;
    if (!_OGRAPHICS || !oHorzScrollBar) return;
    const DIMENSION client = canvasAreaSize();
    const int p = std::clamp(event.POSITION(), 0, 100);
    // Example: canvas 1000 wide, client 600, position 25 gives offset (1000-600)*25/100 = 100
    // pixels.
    _OGRAPHICS->_NSCROLLOFFSX = whole((nCanvasWidth - client.WIDTH()) * p / 100.0);
    _OGRAPHICS->INTERNREFRESH(BOUNDINGBOX(POINT(0, 0), client));
    nLastHorzPos = event.POSITION();
}

void GSCROLLWINDOW::VERTICALSCROLL(const ScrollEvent& event) {
    if (event.ISWINDOWSCROLL() && oVertScrollBar) oVertScrollBar->THUMBPOSITION(event.POSITION());
    // Inverts the thumb: thumb 100 gives v = 0 (offset 0), thumb 0 gives v = 100 (full overhang).
    // nLastVertPos stores v, not the thumb position.
    const int v = 100 - event.POSITION();
    if (!event.ISWINDOWSCROLL() || event.type == SB_LINEUP || v == nLastVertPos) return;
    if (!_OGRAPHICS || !oVertScrollBar) return;
    const DIMENSION client = canvasAreaSize();
    _OGRAPHICS->_NSCROLLOFFSY = whole((nCanvasHeight - client.HEIGHT()) * std::clamp(v, 0, 100) / 100.0);
    _OGRAPHICS->INTERNREFRESH(BOUNDINGBOX(POINT(0, 0), client));
    nLastVertPos = v;
}

void GSCROLLWINDOW::RESIZE(gui::ResizeEvent& event) {
    gui::CHILDAPPWINDOW::RESIZE(event);
    TOGGLESCROLLBARS();
}

void GSCROLLWINDOW::clipToView() {
    const DIMENSION client = canvasAreaSize();
    // The clip covers whichever is larger, the canvas or the client area, in each direction.
    _OGRAPHICS->SETCLIPREGION(0, 0, std::max(nCanvasWidth, client.WIDTH()), std::max(nCanvasHeight, client.HEIGHT()), 0.0);
}

void GSCROLLWINDOW::eraseOutsideCanvas() {
    // The client area beyond the canvas shows the window's background.
    gdi::HDC dc = screenDC();
    // Returns without painting when the window has no screen DC or the DC has no image behind it.
    QImage* image = dc ? gdi::GetDCImage(dc) : nullptr;
    if (!image) return;
    const DIMENSION client = canvasAreaSize();
    const QColor ground = BACKGROUND().color().qcolor();
    const int w = client.WIDTH(), h = client.HEIGHT();
    QImage patch = image->copy();
    {
        QPainter p(&patch);
        // Fills the columns to the right of the canvas with the background colour.
        if (w > nCanvasWidth) p.fillRect(QRect(std::max(nCanvasWidth, 0), 0, w - std::max(nCanvasWidth, 0), h), ground);
        // Fills a strip at the top, h - nCanvasHeight rows high; for example, client 400 high and
        // canvas 300 fills rows 0 to 99.
        if (h > nCanvasHeight) p.fillRect(QRect(0, 0, w, h - std::max(nCanvasHeight, 0)), ground);
    }
    gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(patch);
    gdi::HDC memory = gdi::CreateCompatibleDC(nullptr);
    gdi::HGDIOBJ old = gdi::SelectObject(memory, bitmap);
    gdi::SaveDC(dc);
    // Resets the mapping mode, the viewport origin and the clip so the patch lands on device
    // pixels from (0,0); RestoreDC then brings back the DC's own settings.
    gdi::SetMapMode(dc, gdi::MM_TEXT);
    gdi::SetViewportOrgEx(dc, 0, 0, nullptr);
    gdi::SelectClipRgn(dc, nullptr);
    gdi::BitBlt(dc, 0, 0, patch.width(), patch.height(), memory, 0, 0, gdi::SRCCOPY);
    gdi::RestoreDC(dc, -1);
    // The old object is selected back before the memory DC and the bitmap are deleted, because a
    // bitmap still selected into a DC should not be deleted.
    gdi::SelectObject(memory, old);
    gdi::DeleteDC(memory);
    gdi::DeleteObject(bitmap);
}

void GSCROLLWINDOW::PAINTNEW(std::optional<int> width, std::optional<int> height) {
    if (!_OGRAPHICS) return;
    const Running repaint(*this);
    const DIMENSION client = canvasAreaSize();
    // Client areas of 10 pixels or less in either direction are not painted at all.
    if (client.WIDTH() <= 10 || client.HEIGHT() <= 10) return;
    // Taken before a size change resets the offsets, so a view that was scrolled still gets its
    // full refresh after PAINT.
    const bool wasScrolled = _OGRAPHICS->_NSCROLLOFFSX > 0 || _OGRAPHICS->_NSCROLLOFFSY > 0;
    bool newSize = false;
    // A missing, non-positive or unchanged size leaves the canvas dimension as it is.
    if (width && *width > 0 && *width != nCanvasWidth) {
        nCanvasWidth = *width;
        _OGRAPHICS->_NWIDTH = *width;
        newSize = true;
    }
    if (height && *height > 0 && *height != nCanvasHeight) {
        nCanvasHeight = *height;
        _OGRAPHICS->_NHEIGHT = *height;
        newSize = true;
    }
    if (newSize) {
        TOGGLESCROLLBARS();
        // A new canvas size returns the view to the top-left: horizontal thumb 0, vertical thumb
        // 100, both offsets 0.
        if (oHorzScrollBar) oHorzScrollBar->THUMBPOSITION(0);
        if (oVertScrollBar) oVertScrollBar->THUMBPOSITION(100);
        _OGRAPHICS->_NSCROLLOFFSX = 0;
        _OGRAPHICS->_NSCROLLOFFSY = 0;
        nLastHorzPos = nLastVertPos = 0;
        clipToView();
    }
    _OGRAPHICS->INTERNSETDEVPAR();
    // The device parameters are updated even while the window is minimised or hidden; only the
    // painting is skipped.
    if (ISICONIC() || !ISVISIBLE()) return;
    const std::weak_ptr<const bool> alive = lifetime();
    PAINT();
    // PAINT may delete the window; after that no member may be touched.
    if (alive.expired()) return;
    const DIMENSION now = canvasAreaSize();
    if (wasScrolled) _OGRAPHICS->INTERNREFRESH(BOUNDINGBOX(POINT(0, 0), now));
    if (now.WIDTH() > nCanvasWidth || now.HEIGHT() > nCanvasHeight) {
        eraseOutsideCanvas();
        if (surface()) surface()->update();
    }
}

void GSCROLLWINDOW::EXPOSE(gui::ExposeEvent& event) {
    gui::CHILDAPPWINDOW::EXPOSE(event);
    if (lSizing || !_OGRAPHICS) return;
    setInExpose(true);
    const std::weak_ptr<const bool> alive = lifetime();
    exposeInner(event);
    // If the window was deleted during the exposure, the flag is left alone because the object no
    // longer exists.
    if (!alive.expired()) setInExpose(false);
}

void GSCROLLWINDOW::exposeInner(gui::ExposeEvent& event) {
    // Without a refresh memory DC or a completed first paint there is nothing to copy, so the
    // whole picture is painted instead.
    if (!_OGRAPHICS->_PREFRESHMEMDC || !lPainted) {
        const DIMENSION client = canvasAreaSize();
        const std::weak_ptr<const bool> alive = lifetime();
        PAINTNEW();
        if (alive.expired()) return;
        // A client area too small to paint in leaves the window unpainted, so that the first
        // exposure after it has grown paints the picture instead of copying a blank canvas.
        lPainted = client.WIDTH() > 10 && client.HEIGHT() > 10;
        return;
    }
    const DIMENSION client = canvasAreaSize();
    const int w = client.WIDTH(), h = client.HEIGHT();
    // A grown client area pulls an offset that points past the canvas back to the largest one.
    if (oHorzScrollBar && nCanvasWidth > w) {
        // Example: offset 450, canvas 1000 and a client grown to 700 give 450*100/300 = 150, so
        // the thumb is set to 100 and the offset to 300.
        int p = whole(_OGRAPHICS->_NSCROLLOFFSX * 100.0 / (nCanvasWidth - w));
        if (p > 100) {
            p = 100;
            _OGRAPHICS->_NSCROLLOFFSX = nCanvasWidth - w;
        }
        oHorzScrollBar->THUMBPOSITION(p);
    }
    if (oVertScrollBar && nCanvasHeight > h) {
        // Inverted as in VERTICALSCROLL: t at or below 0 means the offset passes the bottom, so
        // the offset is set to the full overhang.
        int t = 100 - whole(_OGRAPHICS->_NSCROLLOFFSY * 100.0 / (nCanvasHeight - h));
        if (t <= 0) {
            t = 0;
            _OGRAPHICS->_NSCROLLOFFSY = nCanvasHeight - h;
        }
        oVertScrollBar->THUMBPOSITION(t);
    }
    clipToView();
    _OGRAPHICS->INTERNREFRESH(event.EXPOSEDAREA());
    // The refresh bitmap reaches only as far as the canvas; beyond it the screen may still
    // hold what it showed before the window grew.
    if (w > nCanvasWidth || h > nCanvasHeight) eraseOutsideCanvas();
}

intptr_t GSCROLLWINDOW::DISPATCH(gui::Event& event) {
    const intptr_t result = gui::CHILDAPPWINDOW::DISPATCH(event);
    // Runs after the base dispatch, and passes a callback that forwards timer intervals to
    // TIMEREVENT.
    dispatchAfter(event, [this](unsigned interval) { TIMEREVENT(interval); });
    return result;
}

void GSCROLLWINDOW::SETTIMER(unsigned interval) { setTimer(interval); }

void GSCROLLWINDOW::DESTROY() {
    // The canvas goes first; the bars and the timer are removed before the base window is
    // destroyed.
    destroyCanvas();
    oHorzScrollBar.reset();
    oVertScrollBar.reset();
    setTimer(0);
    gui::CHILDAPPWINDOW::DESTROY();
}

}  // namespace gfx
