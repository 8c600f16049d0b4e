/*
 * Implements the controls over Qt widgets. Each kind's constructor builds its widget and passes it
 * to initWidget, which parents it to the owner's surface, sets its palette and geometry, registers
 * the control with the owner, and applies the style word's visibility and enabled bits. Most
 * setters store the value in the control first and then push it to the widget when there is one.
 * The enabled state combines the program's request with a separate conditional hold. TEXTCONTROL's
 * ENABLE and DISABLE can be replaced by class additions kept in a single static store.
 */
#include "platform/gui/controls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "platform/gui/controls_internal.h"
#include "platform/gui/geometry.h"

namespace gui {

using detail::qs;
using detail::ss;

namespace {
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;

// The height that toQtRect flips y-up coordinates against. It is 0 when there is no owner or the
// owner has no surface yet.
int parentSurfaceHeight(WINDOW* owner) {
    return owner && owner->surface() ? owner->surface()->height() : 0;
}

// The platform's grey for the text of a disabled control: dark enough to read on a coloured
// background.
const QColor kGrayText(109, 109, 109);
}  // namespace

// ---------------------------------------------------------------------------------------
// CONTROL

CONTROL::CONTROL(WINDOW* owner, int id, const QRect& r, uint32_t style)
    : owner_(owner), id_(id), style_(style), initialRect_(r) {}

// The y-up origin and size become a top-down rect once, here; the stored rect does not follow
// later changes of the owner's height.
CONTROL::CONTROL(WINDOW* owner, int id, const POINT& origin, const DIMENSION& size, uint32_t style)
    : CONTROL(owner, id, toQtRect(origin, size, parentSurfaceHeight(owner)), style) {}

// Unregisters from the owner so that the owner's list keeps no pointer to a destroyed control.
CONTROL::~CONTROL() {
    if (owner_) owner_->removeControl(this);
}

// The parent is set before the geometry so that the rect is placed on the owner's surface. The
// grey is set only for the Disabled group, so TEXTCOLOR can later change Active and Inactive
// without touching it. attachWidget must come before applyEnabled, which reaches the widget
// through HANDLE.
void CONTROL::initWidget(QWidget* w) {
    if (owner_ && owner_->surface()) w->setParent(owner_->surface());
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, kGrayText);
    w->setPalette(pal);
    w->setGeometry(initialRect_);
    attachWidget(w);
    if (owner_) owner_->addControl(this);
    // Without window-style bits the control is visible; with them WS_VISIBLE decides.
    bool visible = (style_ & 0xFFFF0000u) == 0 || (style_ & WS_VISIBLE);
    // Example: style 0x0002 has no high bits, so the control is visible. Style 0x08000000 has high
    // bits without WS_VISIBLE, so the control is hidden and also disabled.
    if (style_ & WS_DISABLED) requestedEnabled_ = false;
    applyEnabled();
    w->setVisible(visible);
    if (!visible) w->hide();
}

// The caption is taken only by controls that show one. The tool tip is always reapplied because
// the description may be the tip.
void CONTROL::HYPERLABEL(const gui::HYPERLABEL& label) {
    hyperLabel_ = label;
    if (showsCaption()) {
        caption_ = label.CAPTION();
        applyCaption(caption_);
    }
    applyToolTip();
}

std::string CONTROL::CAPTION() const { return caption_; }
void CONTROL::CAPTION(const std::string& caption) {
    caption_ = caption;
    if (showsCaption()) applyCaption(caption);
}

// The base text is the remembered caption, even for controls that show none.
std::string CONTROL::TEXTVALUE() const { return caption_; }
void CONTROL::TEXTVALUE(const std::string& text) { CAPTION(text); }
rt::Value CONTROL::VALUE() const { return rt::Value(TEXTVALUE()); }
// A value that is not a string clears the text.
void CONTROL::VALUE(const rt::Value& v) { TEXTVALUE(v.isString() ? v.str() : std::string()); }

void CONTROL::USEHLFORTOOLTIP(bool on) {
    useHlForToolTip_ = on;
    applyToolTip();
}

std::string CONTROL::TOOLTIPTEXT() const {
    QWidget* w = HANDLE();
    return w ? ss(w->toolTip()) : std::string();
}

void CONTROL::TOOLTIPTEXT(const std::string& text) {
    toolTip_ = text;
    applyToolTip();
}

void CONTROL::applyToolTip() {
    QWidget* w = HANDLE();
    if (!w) return;
    // With USEHLFORTOOLTIP off and no TOOLTIPTEXT set, the tip is empty.
    const std::string& tip = useHlForToolTip_ ? hyperLabel_.DESCRIPTION() : toolTip_;
    w->setToolTip(qs(tip));
}

void CONTROL::FONT(const gui::FONT& font, bool) {
    font_ = font;
    if (QWidget* w = HANDLE()) w->setFont(font.qfont());
    // Controls that draw their caption themselves make their font from it here.
    SENDMESSAGE(WM_SETFONT, 0, 1);
}

// Only the Active and Inactive groups are coloured, so disabled text keeps the grey from
// initWidget.
void CONTROL::TEXTCOLOR(const gui::COLOR& color) {
    textColor_ = color;
    QWidget* w = HANDLE();
    if (!w) return;
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Active, role, color.qcolor()), pal.setColor(QPalette::Inactive, role, color.qcolor());
    w->setPalette(pal);
}

void CONTROL::BACKGROUND(const gui::BRUSH& brush) {
    background_ = brush;
    QWidget* w = HANDLE();
    if (!w) return;
    // A clear brush stops the fill so that the parent shows through. The palette colours from an
    // earlier brush are left in place.
    if (brush.isClear()) {
        w->setAutoFillBackground(false);
    } else {
        // Window for plain controls, Base for the text area of edits, lists and views.
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, brush.color().qcolor());
        pal.setColor(QPalette::Base, brush.color().qcolor());
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    w->update();
}

void CONTROL::ENABLE() {
    // An explicit enable is the program's last word: it also lifts the form-wide hold, so a
    // run can keep Cancel usable while every other control is held disabled.
    requestedEnabled_ = true;
    conditionallyDisabled_ = false;
    applyEnabled();
}

void CONTROL::DISABLE() {
    requestedEnabled_ = false;
    applyEnabled();
}

// The hold is cleared by ENABLE but left alone by DISABLE.
void CONTROL::setConditionallyDisabled(bool on) {
    conditionallyDisabled_ = on;
    applyEnabled();
}

// Example: requested enabled but held, the widget is disabled. After DISABLE then ENABLE, it is
// enabled again and the hold is cleared.
void CONTROL::applyEnabled() {
    if (QWidget* w = HANDLE()) w->setEnabled(requestedEnabled_ && !conditionallyDisabled_);
}

void CONTROL::DESTROY() { destroyWidget(); }

// With no owner the event is dropped. Otherwise the owner's handler runs while a WINDOW::OwnCode
// for the owner is alive.
void CONTROL::routeButtonClick() {
    if (!owner_) return;
    ControlEvent ev(this);
    const WINDOW::OwnCode running(owner_);
    owner_->BUTTONCLICK(ev);
}

void CONTROL::routeListSelect() {
    if (!owner_) return;
    ControlEvent ev(this);
    const WINDOW::OwnCode running(owner_);
    owner_->LISTBOXSELECT(ev);
}

void CONTROL::routeFocusChange(bool gotFocus) {
    if (!owner_) return;
    EditFocusChangeEvent ev(this, gotFocus);
    const WINDOW::OwnCode running(owner_);
    owner_->EDITFOCUSCHANGE(ev);
}

// ---------------------------------------------------------------------------------------
// TEXTCONTROL

namespace {
// A function-local static, so the store exists on first use whatever the order of static
// initialization.
ClassAdditions& additionsStore() {
    static ClassAdditions additions;
    return additions;
}
}  // namespace

// Replaces the whole set; installing a default ClassAdditions removes every addition.
void installClassAdditions(const ClassAdditions& additions) { additionsStore() = additions; }
const ClassAdditions& classAdditions() { return additionsStore(); }

// An installed addition runs instead of CONTROL::ENABLE, so the addition must call it itself.
void TEXTCONTROL::ENABLE() {
    if (auto enable = classAdditions().textControlEnable) enable(*this);
    else CONTROL::ENABLE();
}

void TEXTCONTROL::DISABLE() {
    if (auto disable = classAdditions().textControlDisable) disable(*this);
    else CONTROL::DISABLE();
}

std::string TEXTCONTROL::CAPTION() const { return CONTROL::CAPTION(); }
void TEXTCONTROL::CAPTION(const std::string& caption) { CONTROL::CAPTION(caption); }
void TEXTCONTROL::VALUE(const rt::Value& v) { CAPTION(v.isString() ? v.str() : std::string()); }

// A widget of any other kind takes no text; the caption stays only remembered.
void TEXTCONTROL::applyCaption(const std::string& caption) {
    QWidget* w = HANDLE();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(qs(caption));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(qs(caption));
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(qs(caption));
}

// ---------------------------------------------------------------------------------------
// Fixed text and icon

FIXEDTEXT::FIXEDTEXT(WINDOW* owner, int id, const QRect& r, uint32_t style) : TEXTCONTROL(owner, id, r, style) { build(); }
FIXEDTEXT::FIXEDTEXT(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : TEXTCONTROL(owner, id, o, s, style) {
    build();
}

void FIXEDTEXT::build() {
    auto* l = new QLabel();
    l->setWordWrap(true);
    // Only the low two style bits are compared: 0x0002 aligns right, while 0x0003 aligns left.
    // Plain text means markup in a caption is shown as typed.
    l->setAlignment(Qt::AlignTop | ((STYLE() & 0x3) == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft));
    l->setTextFormat(Qt::PlainText);
    initWidget(l);
}

void FIXEDTEXT::SETDRAWSTYLE(uint32_t style, bool on) {
    // Example: drawStyle_ 0x0120 with SETDRAWSTYLE(DT_NOCLIP, false) becomes 0x0020.
    drawStyle_ = on ? drawStyle_ | style : drawStyle_ & ~style;
    if (auto* l = qobject_cast<QLabel*>(HANDLE())) l->setWordWrap(!(drawStyle_ & DT_SINGLELINE));
    // Redraws the current caption so that it matches the new mode.
    applyCaption(CAPTION());
}

void FIXEDTEXT::applyCaption(const std::string& caption) {
    auto* l = qobject_cast<QLabel*>(HANDLE());
    // Without DT_SINGLELINE the caption goes to the label unchanged, line breaks included.
    if (!l || !(drawStyle_ & DT_SINGLELINE)) return TEXTCONTROL::applyCaption(caption);
    // One line, as a single-line measure in the same font sees it: white-space control
    // characters (line breaks among them) count as blanks.
    QString shown = qs(caption);
    // Each character is replaced on its own, so "a\r\nb" shows as "a  b" with two blanks.
    for (QChar& c : shown)
        if (c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r') c = u' ';
    l->setText(shown);
}

FIXEDICON::FIXEDICON(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) { build(); }
FIXEDICON::FIXEDICON(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

void FIXEDICON::build() {
    auto* l = new QLabel();
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setLineWidth(2);
    l->setAlignment(Qt::AlignCenter);
    initWidget(l);
}

void FIXEDICON::IMAGE(const QPixmap& icon) {
    icon_ = icon;
    // The icon is kept even when there is no label, so IMAGE still returns it.
    if (auto* l = qobject_cast<QLabel*>(HANDLE())) l->setPixmap(icon);
}

void FIXEDICON::BACKGROUND(const gui::BRUSH& brush) { CONTROL::BACKGROUND(brush); }

}  // namespace gui
