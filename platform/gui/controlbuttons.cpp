#include "platform/gui/controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/gui/controls_internal.h"

namespace gui {

using detail::qs;
using detail::ss;

namespace {
// Radio and check indicators sized to the caption's font, not to the button: buttons of
// one group differ in height, their circles must not. A template's lowest buttons are 7
// dialog units high, 7/8 of its font's height, which the indicator must fit.
class FittingIndicatorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        if (widget && (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
                       metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight))
            return std::min(value, std::max(8, QFontMetrics(widget->font()).height() * 7 / 8 - 1));
        return value;
    }
};

// A group frame drawn as the platform draws it: an etched line whose top runs through the
// middle of the caption, so the first row of controls, placed right below the caption,
// leaves it visible.
class GroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const int lineY = fm.height() / 2;
        const QRect frame = rect().adjusted(0, lineY, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, 0, 0));
        const QString text = title();
        if (text.isEmpty()) return;
        const int inset = fm.averageCharWidth();
        const QRect caption(inset, 0, fm.horizontalAdvance(text) + 4, fm.height());
        p.fillRect(caption, palette().brush(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(caption.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
    }
};

QStyle* fittingIndicatorStyle() {
    static QStyle* style = new FittingIndicatorStyle();  // lives as long as the process
    return style;
}

// A radio button outside any group stays pressed when clicked again, as an auto radio
// button does.
class AutoRadio : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {
        if (group()) QRadioButton::nextCheckState();
        else if (!isChecked()) setChecked(true);
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Buttons

QAbstractButton* BUTTON::button() const { return qobject_cast<QAbstractButton*>(HANDLE()); }

void BUTTON::CLICK() {
    if (QAbstractButton* b = button()) b->click();
}

intptr_t BUTTON::DISPATCH(Event& event) {
    if (event.MESSAGE() == BM_CLICK) {
        CLICK();
        return 0;
    }
    if (event.MESSAGE() == BM_SETCHECK) {
        if (auto* r = dynamic_cast<RADIOBUTTON*>(this)) r->setPressed(event.WPARAM() != 0);
        else if (auto* c = dynamic_cast<CHECKBOX*>(this)) c->CHECKED(event.WPARAM() != 0);
        return 0;
    }
    return TEXTCONTROL::DISPATCH(event);
}

PUSHBUTTON::PUSHBUTTON(WINDOW* owner, int id, const QRect& r, uint32_t style) : BUTTON(owner, id, r, style) { build(); }
PUSHBUTTON::PUSHBUTTON(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : BUTTON(owner, id, o, s, style) {
    build();
}

void PUSHBUTTON::build() {
    auto* b = new QPushButton();
    b->setAutoDefault(false);
    b->setDefault(STYLE() & BS_DEFPUSHBUTTON);
    initWidget(b);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        // The owner's method of the button's name; nothing else.
        if (OWNER()) OWNER()->callMethod(NAMESYM());
    });
}

RADIOBUTTON::RADIOBUTTON(WINDOW* owner, int id, const QRect& r, uint32_t style) : BUTTON(owner, id, r, style) { build(); }
RADIOBUTTON::RADIOBUTTON(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : BUTTON(owner, id, o, s, style) {
    build();
}

RADIOBUTTON::~RADIOBUTTON() {
    if (group_) group_->detach(this);
}

void RADIOBUTTON::build() {
    auto* b = new AutoRadio();
    // Families are made by RADIOBUTTONGROUP, not by sharing a parent widget.
    b->setAutoExclusive(false);
    // A BACKGROUND fills behind the text as on the platform, not in the button colour.
    b->setBackgroundRole(QPalette::Window);
    b->setStyle(fittingIndicatorStyle());
    b->setFocusPolicy(Qt::StrongFocus);
    initWidget(b);
    QObject::connect(b, &QAbstractButton::clicked, b, [this] {
        // The click has checked the button; the platform tells the button so before the click
        // reaches the owner.
        Event check(BM_SETCHECK, 1, 0);
        DISPATCH(check);
        routeButtonClick();
    });
}

intptr_t RADIOBUTTON::DISPATCH(Event& event) {
    if (auto dispatch = classAdditions().radioButtonDispatch) return dispatch(*this, event);
    return BUTTON::DISPATCH(event);
}

void RADIOBUTTON::PRESSED(bool on) { SENDMESSAGE(BM_SETCHECK, on ? 1 : 0, 0); }

bool RADIOBUTTON::PRESSED() const {
    QAbstractButton* b = button();
    return b && b->isChecked();
}

void RADIOBUTTON::setPressed(bool on) {
    QAbstractButton* b = button();
    if (!b) return;
    if (on) {
        b->setChecked(true);
        return;
    }
    if (!b->isChecked()) return;
    QButtonGroup* g = b->group();
    if (g && g->exclusive()) {
        // An exclusive group refuses to release its pressed button.
        g->setExclusive(false);
        b->setChecked(false);
        g->setExclusive(true);
    } else {
        b->setChecked(false);
    }
}

CHECKBOX::CHECKBOX(WINDOW* owner, int id, const QRect& r, uint32_t style) : BUTTON(owner, id, r, style) { build(); }
CHECKBOX::CHECKBOX(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : BUTTON(owner, id, o, s, style) {
    build();
}

void CHECKBOX::build() {
    auto* b = new QCheckBox();
    b->setBackgroundRole(QPalette::Window);
    b->setStyle(fittingIndicatorStyle());
    initWidget(b);
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { routeButtonClick(); });
}

bool CHECKBOX::CHECKED() const {
    QAbstractButton* b = button();
    return b && b->isChecked();
}

void CHECKBOX::CHECKED(bool on) {
    if (QAbstractButton* b = button()) b->setChecked(on);
}

// ---------------------------------------------------------------------------------------
// Group boxes

GROUPBOX::GROUPBOX(WINDOW* owner, int id, const QRect& r, uint32_t style) : TEXTCONTROL(owner, id, r, style) { build(); }
GROUPBOX::GROUPBOX(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : TEXTCONTROL(owner, id, o, s, style) {
    build();
}

void GROUPBOX::build() {
    auto* g = new GroupFrame();
    g->setFocusPolicy(Qt::NoFocus);
    // The frame lies behind its sibling controls and takes no clicks of its own.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    initWidget(g);
}

RADIOBUTTONGROUP::RADIOBUTTONGROUP(WINDOW* owner, int id, const QRect& r, uint32_t style)
    : GROUPBOX(owner, id, r, style) {
    qgroup_ = new QButtonGroup(HANDLE());
    qgroup_->setExclusive(true);
}

RADIOBUTTONGROUP::RADIOBUTTONGROUP(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : GROUPBOX(owner, id, o, s, style) {
    qgroup_ = new QButtonGroup(HANDLE());
    qgroup_->setExclusive(true);
}

RADIOBUTTONGROUP::~RADIOBUTTONGROUP() {
    for (RADIOBUTTON* b : buttons_) b->group_ = nullptr;
}

void RADIOBUTTONGROUP::detach(RADIOBUTTON* b) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i] == b) {
            if (qgroup_ && b->button()) qgroup_->removeButton(b->button());
            buttons_.erase(buttons_.begin() + long(i));
            values_.erase(values_.begin() + long(i));
            b->group_ = nullptr;
            return;
        }
    }
}

void RADIOBUTTONGROUP::FILLUSING(const std::vector<std::pair<RADIOBUTTON*, rt::Value>>& pairs) {
    while (!buttons_.empty()) detach(buttons_.back());
    for (const auto& [b, v] : pairs) {
        if (!b) continue;
        if (b->group_ && b->group_ != this) b->group_->detach(b);
        buttons_.push_back(b);
        values_.push_back(v);
        b->group_ = this;
        if (qgroup_ && b->button()) qgroup_->addButton(b->button());
    }
}

RADIOBUTTON* RADIOBUTTONGROUP::pressedButton() const {
    for (RADIOBUTTON* b : buttons_)
        if (b->PRESSED()) return b;
    return nullptr;
}

rt::Value RADIOBUTTONGROUP::VALUE() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->PRESSED()) return values_[i];
    return rt::Value();
}

void RADIOBUTTONGROUP::VALUE(const rt::Value& v) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (values_[i].same(v)) {
            buttons_[i]->PRESSED(true);
            return;
        }
    }
}

}  // namespace gui
