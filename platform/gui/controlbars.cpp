/*
 * Wraps a Qt progress bar and a Qt slider as controls of the class library. PROGRESSBAR keeps its
 * own range and position and always shows the position clamped into the range's sorted bounds, so
 * a range given high to low or an out-of-range position still paints inside the bar. SLIDER keeps
 * no state of its own: its range and thumb are read from and written to the QSlider directly. Each
 * constructor builds its widget and hands it to initWidget.
 */
#include "platform/gui/controls.h"

#include <QPalette>
#include <QProgressBar>
#include <QSlider>
#include <QWidget>
#include <algorithm>

namespace gui {

// ---------------------------------------------------------------------------------------
// Progress bar

PROGRESSBAR::PROGRESSBAR(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) { build(); }
PROGRESSBAR::PROGRESSBAR(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

void PROGRESSBAR::build() {
    auto* b = new QProgressBar();
    b->setTextVisible(false);
    // The bar starts at range_'s MIN, before any POSITION call.
    b->setRange(range_.MIN(), range_.MAX());
    b->setValue(range_.MIN());
    initWidget(b);
}

// Example: range (100, 0) and position 150 give lo 0 and hi 100, so 100 is shown while position_
// keeps 150.
int PROGRESSBAR::shownValue() const {
    int lo = std::min(range_.MIN(), range_.MAX());
    int hi = std::max(range_.MIN(), range_.MAX());
    return std::clamp(position_, lo, hi);
}

void PROGRESSBAR::RANGE(const gui::RANGE& range) {
    range_ = range;
    if (auto* b = qobject_cast<QProgressBar*>(HANDLE())) {
        // The bounds are sorted, and the value is clamped again because position_ may lie outside
        // the new range.
        b->setRange(std::min(range.MIN(), range.MAX()), std::max(range.MIN(), range.MAX()));
        b->setValue(shownValue());
    }
}

void PROGRESSBAR::POSITION(int position) {
    position_ = position;
    oldPosition_ = position;
    // Counts every POSITION call, including one that repeats the same value.
    ++changes_;
    if (auto* b = qobject_cast<QProgressBar*>(HANDLE())) {
        // A new value makes the bar paint itself at once, and the whole window's pending
        // changes with it (a few milliseconds between two passes of a run); the loop that
        // moves the bar pumps the events, which paint it there.
        b->setUpdatesEnabled(false);
        b->setValue(shownValue());
        b->setUpdatesEnabled(true);
    }
}

void PROGRESSBAR::BACKGROUNDCOLOR(const gui::COLOR& color) {
    // Kept even when no widget exists yet.
    barBackground_ = color;
    if (QWidget* w = HANDLE()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, color.qcolor());
        pal.setColor(QPalette::Window, color.qcolor());
        w->setPalette(pal);
    }
}

// ---------------------------------------------------------------------------------------
// Slider

SLIDER::SLIDER(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) { build(); }
SLIDER::SLIDER(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style) : CONTROL(owner, id, o, s, style) {
    build();
}

void SLIDER::build() {
    // Any TBS_VERT bit makes it vertical; the range is 0..100 until RANGE sets it.
    auto* s = new QSlider(STYLE() & TBS_VERT ? Qt::Vertical : Qt::Horizontal);
    s->setRange(0, 100);
    initWidget(s);
}

gui::RANGE SLIDER::RANGE() const {
    auto* s = qobject_cast<QSlider*>(HANDLE());
    // Without a widget, RANGE gives a default-built range and THUMBPOSITION gives 0.
    return s ? gui::RANGE(s->minimum(), s->maximum()) : gui::RANGE();
}

void SLIDER::RANGE(const gui::RANGE& range) {
    if (auto* s = qobject_cast<QSlider*>(HANDLE())) s->setRange(std::min(range.MIN(), range.MAX()), std::max(range.MIN(), range.MAX()));
}

int SLIDER::THUMBPOSITION() const {
    auto* s = qobject_cast<QSlider*>(HANDLE());
    return s ? s->value() : 0;
}

void SLIDER::THUMBPOSITION(int position) {
    if (auto* s = qobject_cast<QSlider*>(HANDLE())) s->setValue(position);
}

intptr_t SLIDER::DISPATCH(Event& event) {
    if (event.MESSAGE() == WM_SIZE) {
        // A resize repaints the slider before the base dispatch handles WM_SIZE.
        if (QWidget* w = HANDLE()) w->update();
    }
    return CONTROL::DISPATCH(event);
}

}  // namespace gui
