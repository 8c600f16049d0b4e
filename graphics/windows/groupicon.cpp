/*
 * Draws transparent group boxes and fixed icons onto their owner's drawing rather than into their
 * own windows, whose windows are cut down to one masked-off pixel. OwnerSurface decides where each
 * drawing lands. Under a graphics owner, ownerDC lends the owner's screen image, mapped to the
 * control's corner, and releaseOwnerDC gives it back. Under any other owner, an InkLayer child of
 * the owner's surface shows an image built by inkOf and follows the control's window through an
 * event filter. Each control's PAINTNEW hands a paint function to OwnerSurface::draw, and its
 * DISPATCH calls PAINTNEW again on the messages that change what it shows.
 */
#include "graphics/windows/groupicon.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include "graphics/windows/additions.h"
#include "graphics/windows/ownerbuttons.h"
#include "platform/win/codepage.h"

namespace gfx {

namespace {

// Message numbers compared against event.MESSAGE() in the DISPATCH methods below.
constexpr uint32_t WM_MOVE_ = 0x0003, WM_ENABLE_ = 0x000A, WM_SETTEXT_ = 0x000C, WM_ERASEBKGND_ = 0x0014,
                   WM_SETFONT_ = 0x0030;

// Swaps the red and blue bytes of 0xRRGGBB into GDI's order; e.g. 0x102030 gives 0x10 | 0x2000 |
// 0x300000 = 0x302010.
gdi::COLORREF colorRef(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

std::string toAnsi(const std::string& utf8) {
    std::string out;
    // The captions go to the A-suffixed GDI text calls, so they are converted to code page 1252;
    // if the conversion fails, the UTF-8 bytes are used unchanged.
    if (!win::WideCharToMultiByte(1252, QString::fromStdString(utf8).toStdU16String(), out)) return utf8;
    return out;
}

// Shrinks the control's window to its top-left pixel.
void shrinkToCorner(gui::CONTROL& control, int height) {
    // The origin is read before the resize; the new origin keeps x and adds height − 1 to y, so
    // origin (5,10) with height 20 gives a 1×1 window at (5,29).
    const POINT o = control.ORIGIN();
    control.SIZE(DIMENSION(1, 1));
    control.ORIGIN(POINT(o.X(), o.Y() + height - 1));
}

}  // namespace

namespace {

// The layer that shows a control's drawing over an owner without an image of its surface.
class InkLayer : public QWidget {
public:
    // Mouse events pass through to the owner, and with no system background the transparent pixels
    // of the ink let the owner's surface show.
    explicit InkLayer(QWidget* surface) : QWidget(surface) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // Null until the first successful draw; place() keeps the layer hidden and firstDraw() still
    // acts while it is null.
    QImage ink;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, ink);
    }
};

// What a drawing leaves where it draws: drawn once over black and once over white, the pixels
// that came out alike are its own, the others are the ground showing through.
QImage inkOf(const QSize& size, const std::function<void(gdi::HDC)>& paint) {
    QImage grounds[2] = {QImage(size, QImage::Format_RGB32), QImage(size, QImage::Format_RGB32)};
    grounds[0].fill(Qt::black);
    grounds[1].fill(Qt::white);
    for (QImage& ground : grounds) {
        gdi::HDC dc = gdi::CreateImageDC(&ground);
        // Without a context no ink can be made; the null image makes draw() report failure. Since
        // paint runs once per ground, it must draw the same thing both times.
        if (!dc) return QImage();
        paint(dc);
        gdi::DeleteDC(dc);
    }
    QImage ink(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = grounds[0].pixel(x, y);
            // A pixel of 0x336699 on both grounds becomes opaque 0xFF336699; one that came out
            // black and white is ground and becomes fully transparent 0, as do blended edge pixels
            // that differ between the grounds.
            ink.setPixel(x, y, a == grounds[1].pixel(x, y) ? (a | 0xFF000000u) : 0u);
        }
    }
    return ink;
}

}  // namespace

OwnerSurface::OwnerSurface(gui::CONTROL& control) : control_(control) {
    QWidget* window = control.HANDLE();
    // Without a window there is no layer, so every draw goes through ownerDC.
    if (!window) return;
    // The control's own window shows nothing: a mask that leaves none of its one pixel.
    window->setMask(QRegion(1, 1, 1, 1));
    // A graphics owner shows the drawing in its own screen image.
    if (dynamic_cast<GraphicsWindowCore*>(control.OWNER())) return;
    QWidget* surface = control.OWNER() ? control.OWNER()->surface() : nullptr;
    // Without a surface there is also no layer; draw() then falls back to ownerDC, which fails for
    // an owner that is not a graphics window.
    if (!surface) return;
    layer_ = new InkLayer(surface);
    // The filter keeps the layer placed as the control's window is shown, hidden or moved.
    window->installEventFilter(this);
    place();
    // A control made on a shown owner is shown already; it draws once it is complete.
    QMetaObject::invokeMethod(this, [this] { firstDraw(); }, Qt::QueuedConnection);
}

void OwnerSurface::firstDraw() {
    // As its window's first paint makes the control draw on the platform.
    if (!layer_ || !static_cast<InkLayer*>(layer_.data())->ink.isNull() || !control_.ISVISIBLE()) return;
    // Only controls that are PaintNewReceivers can draw here; for any other control this does
    // nothing.
    if (auto* receiver = dynamic_cast<PaintNewReceiver*>(&control_)) receiver->PAINTNEW();
}

// The layer is a child of the owner's surface, not of this object, so it has to be deleted here.
OwnerSurface::~OwnerSurface() { delete layer_.data(); }

void OwnerSurface::place() {
    QWidget* window = control_.HANDLE();
    if (!layer_ || !window) return;
    // Under every control of the owner, as a drawing on the owner's surface is.
    layer_->lower();
    layer_->move(window->pos());
    // The layer is shown only while the control's window would be visible in the surface and some
    // ink exists.
    layer_->setVisible(window->isVisibleTo(layer_->parentWidget()) && !static_cast<InkLayer*>(layer_.data())->ink.isNull());
}

bool OwnerSurface::eventFilter(QObject* watched, QEvent* event) {
    // Every event is passed on, since this returns false on all paths; the filter only watches.
    if (watched != control_.HANDLE() || !layer_) return false;
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::ShowToParent:
            // firstDraw comes before place so that ink made on show is already there when place
            // decides visibility.
            firstDraw();
            place();
            break;
        case QEvent::Move:
        case QEvent::Hide:
        case QEvent::HideToParent: place(); break;
        default: break;
    }
    return false;
}

bool OwnerSurface::draw(const QSize& size, const std::function<void(gdi::HDC)>& paint) {
    if (!layer_) {
        // No layer: paint goes straight into the owner's screen image; false when the owner is not
        // a graphics window or has no screen yet.
        gdi::HDC dc = ownerDC(control_);
        if (!dc) return false;
        paint(dc);
        releaseOwnerDC(control_, dc);
        return true;
    }
    auto* layer = static_cast<InkLayer*>(layer_.data());
    layer->ink = inkOf(size, paint);
    layer->resize(size);
    place();
    layer->update();
    // Reports failure when inkOf could not make a context, leaving the layer hidden.
    return !layer->ink.isNull();
}

gdi::HDC ownerDC(const gui::CONTROL& control) {
    auto* core = dynamic_cast<GraphicsWindowCore*>(control.OWNER());
    if (!core || !core->screenDC() || !core->screen()) return nullptr;
    gdi::HDC dc = core->screenDC();
    // The screen image is mapped bottom-up, so the control's Y is turned into a row from the top;
    // with a screen 400 high and Y 50 the control's top row is 349.
    const int top = core->screen()->height() - 1 - control.ORIGIN().Y();
    // The mapping is saved so that releaseOwnerDC can restore it; every ownerDC must be paired
    // with releaseOwnerDC.
    gdi::SaveDC(dc);
    gdi::SetMapMode(dc, gdi::MM_TEXT);
    gdi::SetWindowOrgEx(dc, 0, 0, nullptr);
    gdi::SetViewportOrgEx(dc, control.ORIGIN().X(), top, nullptr);
    return dc;
}

void releaseOwnerDC(const gui::CONTROL& control, gdi::HDC dc) {
    if (!dc) return;
    // Undoes the SaveDC of ownerDC, giving the screen image back its own mapping.
    gdi::RestoreDC(dc, -1);
    // Inside the owner's expose the drawing is shown with the exposed area.
    if (ownerInExpose(control)) return;
    if (auto* w = control.OWNER()) {
        if (QWidget* s = w->surface()) s->update();
    }
}

// ---- group box ---------------------------------------------------------------------------------

GTRANSGROUPBOX::GTRANSGROUPBOX(gui::WINDOW* owner, int id, const gui::POINT& origin, const gui::DIMENSION& size)
    : gui::GROUPBOX(owner, id, origin, size) {
    // The box's size is kept before shrinkToCorner makes SIZE() 1×1, and all drawing uses these
    // fields.
    nBoxWidth = SIZE().WIDTH();
    nBoxHeight = SIZE().HEIGHT();
    shrinkToCorner(*this, nBoxHeight);
    // Stock fonts are not owned, so the destructor and WM_SETFONT delete only fonts that ownFont_
    // marks as created here.
    hCaptionFont = static_cast<gdi::HFONT>(gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
    if (!hCaptionFont) hCaptionFont = static_cast<gdi::HFONT>(gdi::GetStockObject(gdi::SYSTEM_FONT));
}

GTRANSGROUPBOX::~GTRANSGROUPBOX() {
    if (ownFont_ && hCaptionFont) gdi::DeleteObject(hCaptionFont);
    hCaptionFont = nullptr;
}

// paints_ counts only draws that reached the screen or produced ink.
void GTRANSGROUPBOX::PAINTNEW() {
    // The highlight ring reaches one pixel right of and two below the box's size.
    if (surface_.draw(QSize(nBoxWidth + 1, nBoxHeight + 2), [this](gdi::HDC dc) { paintBox(dc); })) ++paints_;
}

void GTRANSGROUPBOX::paintBox(gdi::HDC dc) {
    const std::string caption = toAnsi(CAPTION());
    const int W = nBoxWidth, H = nBoxHeight;
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::SetROP2(dc, gdi::R2_COPYPEN);
    gdi::SelectObject(dc, hCaptionFont);
    gdi::SIZE extent{0, 0};
    gdi::GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    // The frame's top line runs through the middle of the caption; with a caption extent of 40×16,
    // h is 8, the top line stops at x 6 and resumes at 54, and the text starts at x 10.
    const int cx = extent.cx, h = extent.cy / 2;
    auto ring = [&](uint32_t rgb, int d) {
        gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 1, colorRef(rgb));
        gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
        gdi::MoveToEx(dc, d, h + d, nullptr);
        if (!caption.empty()) {
            gdi::LineTo(dc, 6, h + d);
            gdi::MoveToEx(dc, 14 + cx, h + d, nullptr);
        }
        // LineTo leaves out its end point, so the final LineTo back to the start closes the ring
        // without drawing that corner twice.
        gdi::LineTo(dc, W - 1 + d, h + d);
        gdi::LineTo(dc, W - 1 + d, H + d);
        gdi::LineTo(dc, d, H + d);
        gdi::LineTo(dc, d, h + d);
        gdi::SelectObject(dc, old);
        gdi::DeleteObject(pen);
    };
    // The ring offset by one is drawn first and the unshifted ring over it, so the first colour
    // shows only one pixel to the right of and below the second.
    ring(faceSysColor(20), 1);
    ring(faceSysColor(16), 0);
    gdi::SetTextColor(dc, TEXTCOLOR().COLORREF());
    // Alignment 0 is top-left, so the caption's top-left corner sits at (10,0), above the top line
    // at h.
    gdi::SetTextAlign(dc, 0);
    gdi::TextOutA(dc, 10, 0, caption.c_str(), static_cast<int>(caption.size()));
}

// The exposed area is ignored: the whole box is drawn again.
void GTRANSGROUPBOX::EXPOSE(gui::ExposeEvent& /*event*/) { PAINTNEW(); }

intptr_t GTRANSGROUPBOX::DISPATCH(gui::Event& event) {
    switch (event.MESSAGE()) {
        // Returning 1 without the base handler keeps the window's background from being erased.
        case WM_ERASEBKGND_: return 1;
        case WM_SETFONT_: {
            // The caption font is rebuilt from the control's font; if creation fails, a stock font
            // takes its place and is marked as not owned. The change is not painted until the next
            // repaint.
            if (ownFont_ && hCaptionFont) gdi::DeleteObject(hCaptionFont);
            gdi::LOGFONT lf = GETLOGFONTSTRUCT(FONT());
            lf.lfQuality = 3;  // no anti-aliasing over the owner's drawing
            hCaptionFont = gdi::CreateFontIndirectA(&lf);
            ownFont_ = hCaptionFont != nullptr;
            if (!hCaptionFont) hCaptionFont = static_cast<gdi::HFONT>(gdi::GetStockObject(gdi::SYSTEM_FONT));
            break;
        }
        case WM_SETTEXT_:
        case gui::WM_SIZE:
        case WM_MOVE_:
        // Each of these changes what the box shows, so it is drawn again before the base handler
        // runs.
        case WM_ENABLE_: PAINTNEW(); break;
        case gui::WM_USER:
            if (event.WPARAM() == kPaintNewRequest) PAINTNEW();
            break;
        default: break;
    }
    return gui::GROUPBOX::DISPATCH(event);
}

void GTRANSGROUPBOX::DESTROY() {
    if (ownFont_ && hCaptionFont) gdi::DeleteObject(hCaptionFont);
    // A stock font is left in place so that a later paint can still select a font and the
    // destructor deletes nothing twice.
    hCaptionFont = static_cast<gdi::HFONT>(gdi::GetStockObject(gdi::SYSTEM_FONT));
    ownFont_ = false;
    gui::GROUPBOX::DESTROY();
}

// ---- fixed icon ----------------------------------------------------------------------------------

GTRANSFIXEDICON::GTRANSFIXEDICON(gui::WINDOW* owner, int id, const gui::POINT& origin, const gui::DIMENSION& size)
    : gui::FIXEDICON(owner, id, origin, size) {
    // nIconHeight is used here, before any drawing, to place the one remaining pixel.
    shrinkToCorner(*this, nIconHeight);
}

void GTRANSFIXEDICON::PAINTNEW() {
    const std::string name = HYPERLABEL().CAPTION();
    QImage icon;
    // The icon name is the caption of HYPERLABEL(); with no name, the style's question icon is
    // used.
    if (!name.empty()) {
        // An icon resource of the program; a bare ":/NAME" serves resources added by a program.
        icon = QImage(QStringLiteral(":/icons/") + QString::fromStdString(name));
        if (icon.isNull()) icon = QImage(QStringLiteral(":/") + QString::fromStdString(name));
    } else {
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(nIconWidth, nIconHeight).toImage();
    }
    // An icon that cannot be found is not drawn, and paints_ is left unchanged.
    if (icon.isNull()) return;
    // scaled() ignores the aspect ratio, so the icon fills nIconWidth × nIconHeight exactly.
    icon = icon.scaled(nIconWidth, nIconHeight).convertToFormat(QImage::Format_ARGB32);
    // Mask: white where the icon is transparent; colour: black there.
    QImage mask(nIconWidth, nIconHeight, QImage::Format_RGB32), colour(nIconWidth, nIconHeight, QImage::Format_RGB32);
    for (int y = 0; y < nIconHeight; ++y) {
        for (int x = 0; x < nIconWidth; ++x) {
            const QRgb p = icon.pixel(x, y);
            // Alpha is cut at 128: a pixel with alpha 200 is drawn, one with alpha 100 leaves the
            // owner's drawing.
            const bool opaque = qAlpha(p) >= 128;
            mask.setPixel(x, y, opaque ? 0xFF000000u : 0xFFFFFFFFu);
            colour.setPixel(x, y, opaque ? (p | 0xFF000000u) : 0xFF000000u);
        }
    }
    const auto paintIcon = [&](gdi::HDC dc) {
        // The mask is ANDed first: black clears the opaque pixels and white keeps the rest. The
        // colour is then XORed in: opaque pixels take the icon's colour, and black leaves the
        // transparent ones unchanged.
        for (const auto& [picture, rop] : {std::pair{&mask, gdi::SRCAND}, std::pair{&colour, gdi::SRCINVERT}}) {
            gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(*picture);
            gdi::HDC memory = gdi::CreateCompatibleDC(dc);
            gdi::HGDIOBJ old = gdi::SelectObject(memory, bitmap);
            gdi::BitBlt(dc, 0, 0, nIconWidth, nIconHeight, memory, 0, 0, rop);
            gdi::SelectObject(memory, old);
            gdi::DeleteDC(memory);
            gdi::DeleteObject(bitmap);
        }
    };
    if (surface_.draw(QSize(nIconWidth, nIconHeight), paintIcon)) ++paints_;
}

void GTRANSFIXEDICON::EXPOSE(gui::ExposeEvent& /*event*/) { PAINTNEW(); }

intptr_t GTRANSFIXEDICON::DISPATCH(gui::Event& event) {
    switch (event.MESSAGE()) {
        // Unlike the group box, text and size changes do not repaint the icon; only moves,
        // enabling and the paint request do.
        case WM_ERASEBKGND_: return 1;
        case WM_MOVE_:
        case WM_ENABLE_: PAINTNEW(); break;
        case gui::WM_USER:
            if (event.WPARAM() == kPaintNewRequest) PAINTNEW();
            break;
        default: break;
    }
    return gui::FIXEDICON::DISPATCH(event);
}

}  // namespace gfx
