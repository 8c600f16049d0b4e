/*
 * Builds list boxes, simple-style combo boxes and table views on Qt item widgets. Each list keeps
 * its item texts in the Qt list and a paired value per item in `values_`, at the same index; every
 * position the control takes or returns is 1-based, with 0 meaning none. PickList turns user
 * clicks and keyboard selection moves into `picked` callbacks that route a list-select event to
 * the control. While a ProgrammaticGuard holds the control's `programmatic_` flag, keyboard-style
 * selection changes are not reported, so the program's own changes raise no event. `walk_` is the
 * cursor shared by FIRSTSELECTED and NEXTSELECTED.
 */
#include "platform/gui/controls.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gui/controls_internal.h"

namespace gui {

using detail::qs;
using detail::ss;

namespace {
// A list that reports every pick of an item by the user: each mouse click on an item (also
// on the item already selected, so one click inserts one item) and each selection change
// made with the keyboard. Selection changes while the mouse is down are the click's own.
class PickList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Called for each pick; the owning control sets it after initWidget, and a PickList without it
    // reports nothing.
    std::function<void()> picked;
    // Points at the owning control's `programmatic_`; null means selection changes are never held
    // back.
    bool* programmatic = nullptr;
    // True from a press or double-click until the release, so the selection changes the click
    // itself makes are not reported a second time.
    bool mouseActive = false;

    // Connected to itemSelectionChanged; only changes made outside a mouse gesture and outside a
    // guarded program change count, which leaves the keyboard's.
    void selectionChangedByUser() {
        if (!mouseActive && !(programmatic && *programmatic) && picked) picked();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        mouseActive = true;
        QListWidget::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        mouseActive = true;
        QListWidget::mouseDoubleClickEvent(e);
    }
    // The base release runs first, so the selection is already updated when `picked` reads it; a
    // release over empty space reports nothing, and the programmatic flag is not consulted here.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        bool onItem = itemAt(e->position().toPoint()) != nullptr;
        mouseActive = false;
        if (onItem && isEnabled() && picked) picked();
    }
};

// Negative, zero or positive as `a` sorts before, equal to or after `b`, ignoring case.
int compareNoCase(const std::string& a, const std::string& b) {
    int c = qs(a).compare(qs(b), Qt::CaseInsensitive);
    return c;
}

bool startsWithNoCase(const QString& text, const QString& prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); }

// FINDITEM over a list widget: from the item after `start` to the end, then from the top.
int findIn(const QListWidget* list, const std::string& text, bool exact, int start) {
    if (!list) return 0;
    int n = list->count();
    if (n == 0) return 0;
    QString t = qs(text);
    // A `start` out of range scans from the top. Because positions are 1-based, index `from` is
    // the item after position `start`: with start = 2 and five items, indices 2,3,4,0,1 are tried,
    // that is positions 3,4,5,1,2.
    int from = (start < 0 || start >= n) ? 0 : start;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        QString item = list->item(i)->text();
        bool hit = exact ? item.compare(t, Qt::CaseInsensitive) == 0 : startsWithNoCase(item, t);
        if (hit) return i + 1;
    }
    return 0;
}

// Declared ahead so listAdd can use it.
int sortedPosition(const QListWidget* list, const std::string& text);

// Item lists of list boxes and combo boxes: the Qt list holds the texts, `values` the value
// paired with each item, in the same order; positions are 1-based.
int listCount(const QListWidget* l) { return l ? l->count() : 0; }

// Empty text for a missing list or a position outside 1..count.
std::string listText(const QListWidget* l, int pos) {
    if (!l || pos < 1 || pos > l->count()) return {};
    return ss(l->item(pos - 1)->text());
}

rt::Value listValue(const std::vector<rt::Value>& values, int pos) {
    if (pos < 1 || pos > int(values.size())) return rt::Value();
    return values[size_t(pos - 1)];
}

// A positive `pos` is clamped to one past the end (pos = 10 with 3 items inserts at 4); zero or
// less means the sorted place or the end. A nil value pairs the item with its own text. Text and
// value are inserted at the same index to keep the two lists parallel.
int listAdd(QListWidget* l, std::vector<rt::Value>& values, const std::string& text, int pos,
            const rt::Value& value, bool sorted) {
    if (!l) return 0;
    int n = l->count();
    int at = pos > 0 ? std::min(pos, n + 1) : (sorted ? sortedPosition(l, text) : n + 1);
    l->insertItem(at - 1, new QListWidgetItem(qs(text)));
    values.insert(values.begin() + (at - 1), value.isNil() ? rt::Value(text) : value);
    return at;
}

// Deletes the Qt item and its paired value together, keeping indices aligned.
bool listDelete(QListWidget* l, std::vector<rt::Value>& values, int pos) {
    if (!l || pos < 1 || pos > l->count()) return false;
    delete l->takeItem(pos - 1);
    values.erase(values.begin() + (pos - 1));
    return true;
}

// The place after every item that sorts at or before `text`, so an equal text goes after existing
// ones: with items "a","B","c" and text "b", "B" compares equal, i stops at 2 and the result is
// position 3.
int sortedPosition(const QListWidget* list, const std::string& text) {
    int n = list ? list->count() : 0;
    int i = 0;
    while (i < n && compareNoCase(ss(list->item(i)->text()), text) <= 0) ++i;
    return i + 1;
}

// Sets the flag for its lifetime and restores the earlier value, so nested guards (FILLUSING calls
// CLEAR and ADDITEM) leave it set until the outermost one ends.
struct ProgrammaticGuard {
    bool& flag;
    bool old;
    explicit ProgrammaticGuard(bool& f) : flag(f), old(f) { flag = true; }
    ~ProgrammaticGuard() { flag = old; }
};
}  // namespace

// ---------------------------------------------------------------------------------------
// List box

LISTBOX::LISTBOX(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) { build(); }
LISTBOX::LISTBOX(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

void LISTBOX::build() {
    auto* l = new PickList();
    // Multiple-selection style wins over extended when both bits are set.
    if (STYLE() & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
    else if (STYLE() & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->setUniformItemSizes(true);
    initWidget(l);
    // Wired after initWidget, which the callbacks' HANDLE() lookups rely on.
    l->programmatic = &programmatic_;
    l->picked = [this] { routeListSelect(); };
    // The connection's context is the list itself, so it ends with the widget.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { l->selectionChangedByUser(); });
}

QListWidget* LISTBOX::listWidget() const { return qobject_cast<QListWidget*>(HANDLE()); }
bool LISTBOX::isMultiple() const { return STYLE() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool LISTBOX::isSorted() const { return STYLE() & LBS_SORT; }

void LISTBOX::FILLUSING(const std::vector<std::string>& texts) {
    // One guard spans the whole refill, so neither clearing nor adding reports a selection change.
    ProgrammaticGuard g(programmatic_);
    CLEAR();
    for (const auto& t : texts) ADDITEM(t);
}

void LISTBOX::FILLUSING(const std::vector<std::pair<std::string, rt::Value>>& items) {
    ProgrammaticGuard g(programmatic_);
    CLEAR();
    for (const auto& [t, v] : items) ADDITEM(t, 0, v);
}

int LISTBOX::ADDITEM(const std::string& text, int pos, const rt::Value& value) {
    ProgrammaticGuard g(programmatic_);
    return listAdd(listWidget(), values_, text, pos, value, isSorted());
}

bool LISTBOX::DELETEITEM(int pos) {
    ProgrammaticGuard g(programmatic_);
    return listDelete(listWidget(), values_, pos);
}

void LISTBOX::CLEAR() {
    ProgrammaticGuard g(programmatic_);
    if (QListWidget* l = listWidget()) l->clear();
    values_.clear();
    // A walk begun before the clear starts again at the top.
    walk_ = 0;
}

int LISTBOX::ITEMCOUNT() const { return listCount(listWidget()); }

std::string LISTBOX::GETITEM(int pos) const { return listText(listWidget(), pos); }

rt::Value LISTBOX::GETITEMVALUE(int pos) const { return listValue(values_, pos); }

int LISTBOX::FINDITEM(const std::string& text, bool exact, int start) const {
    return findIn(listWidget(), text, exact, start);
}

// For each text, the lowest position of an item beginning with it, ignoring case, or 0. Sorting a
// case-folded copy once turns each lookup into a binary search plus a scan of the matches. Pairing
// with 0 puts lower_bound on the first entry whose text is not less than `t`, since every real
// position is at least 1.
std::vector<int> LISTBOX::FINDITEMS(const std::vector<std::string>& texts) const {
    std::vector<int> found(texts.size(), 0);
    QListWidget* l = listWidget();
    if (!l) return found;
    std::vector<std::pair<QString, int>> items;  // case-folded texts with their positions, sorted
    items.reserve(static_cast<size_t>(l->count()));
    for (int i = 0; i < l->count(); ++i) items.emplace_back(l->item(i)->text().toCaseFolded(), i + 1);
    std::sort(items.begin(), items.end());
    for (size_t k = 0; k < texts.size(); ++k) {
        const QString t = qs(texts[k]).toCaseFolded();
        // the items that begin with the text follow one another in the sorted copy
        for (auto it = std::lower_bound(items.begin(), items.end(), std::make_pair(t, 0));
             it != items.end() && it->first.startsWith(t); ++it)
            if (!found[k] || it->second < found[k]) found[k] = it->second;
    }
    return found;
}

// Adds to the current selection rather than replacing it. Positions outside 1..count are dropped;
// sorted rows are merged into runs, duplicates included: positions 5,2,3,9 give rows 1,2,4,8 and
// ranges [1,2], [4], [8], each selected in one call.
void LISTBOX::SELECTITEMS(const std::vector<int>& positions) {
    QListWidget* l = listWidget();
    if (!l || !l->selectionModel()) return;
    std::vector<int> rows;
    for (int pos : positions)
        if (pos >= 1 && pos <= l->count()) rows.push_back(pos - 1);
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (size_t k = 0; k < rows.size();) {
        const int from = rows[k];
        int to = from;
        while (++k < rows.size() && rows[k] <= to + 1) to = rows[k];
        selection.select(l->model()->index(from, 0), l->model()->index(to, 0));
    }
    // Guarded only around the change itself, so the event is held back.
    ProgrammaticGuard g(programmatic_);
    l->selectionModel()->select(selection, QItemSelectionModel::Select);
}

bool LISTBOX::SELECTITEM(int pos) {
    QListWidget* l = listWidget();
    if (!l || pos < 1 || pos > l->count()) return false;
    ProgrammaticGuard g(programmatic_);
    // In single mode setCurrentRow also selects the row; in multiple modes the current row is left
    // where it is.
    if (!isMultiple()) l->setCurrentRow(pos - 1);
    l->item(pos - 1)->setSelected(true);
    return true;
}

bool LISTBOX::DESELECTITEM(int pos) {
    QListWidget* l = listWidget();
    if (!l || pos < 1 || pos > l->count()) return false;
    ProgrammaticGuard g(programmatic_);
    l->item(pos - 1)->setSelected(false);
    return true;
}

void LISTBOX::DESELECTALL() {
    ProgrammaticGuard g(programmatic_);
    if (QListWidget* l = listWidget()) l->clearSelection();
}

bool LISTBOX::ISSELECTED(int pos) const {
    QListWidget* l = listWidget();
    if (!l || pos < 1 || pos > l->count()) return false;
    return l->item(pos - 1)->isSelected();
}

int LISTBOX::CURRENTITEMNO() const {
    QListWidget* l = listWidget();
    if (!l) return 0;
    // Multiple modes report the current (focus) row, which is 0 when there is none; single mode
    // reports the first selected item.
    if (isMultiple()) return l->currentRow() + 1;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) return i + 1;
    return 0;
}

void LISTBOX::CURRENTITEMNO(int pos) {
    QListWidget* l = listWidget();
    if (!l) return;
    ProgrammaticGuard g(programmatic_);
    // Out of range: single mode loses its selection, multiple modes keep theirs; only the current
    // row is cleared.
    if (pos < 1 || pos > l->count()) {
        if (!isMultiple()) l->clearSelection();
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return;
    }
    // In multiple modes only the current row moves; the selection is untouched.
    if (isMultiple()) l->setCurrentRow(pos - 1, QItemSelectionModel::NoUpdate);
    else {
        l->setCurrentRow(pos - 1);
        l->item(pos - 1)->setSelected(true);
    }
}

std::string LISTBOX::CURRENTITEM() const { return GETITEM(CURRENTITEMNO()); }

int LISTBOX::FIRSTSELECTED() {
    walk_ = 0;
    return NEXTSELECTED();
}

// `walk_` is the index to examine next. Positions come back in ascending order; at the end `walk_`
// is set to the count so later calls return 0 until FIRSTSELECTED restarts.
int LISTBOX::NEXTSELECTED() {
    QListWidget* l = listWidget();
    if (!l) return 0;
    for (int i = walk_; i < l->count(); ++i) {
        if (l->item(i)->isSelected()) {
            walk_ = i + 1;
            return i + 1;
        }
    }
    walk_ = l->count();
    return 0;
}

int LISTBOX::SELECTEDCOUNT() const {
    QListWidget* l = listWidget();
    return l ? int(l->selectedItems().size()) : 0;
}

rt::Value LISTBOX::VALUE() const {
    int pos = CURRENTITEMNO();
    // The current item's paired value, or nil where nothing is current.
    return pos > 0 ? GETITEMVALUE(pos) : rt::Value();
}

// Selects the first item whose value is the same as `v`; with no match the selection is unchanged.
void LISTBOX::VALUE(const rt::Value& v) {
    for (size_t i = 0; i < values_.size(); ++i) {
        if (values_[i].same(v)) {
            SELECTITEM(int(i) + 1);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Combo box, simple style: an edit over a list that is always shown

COMBOBOX::COMBOBOX(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) { build(); }
COMBOBOX::COMBOBOX(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

// The edit and list are found again by these object names (lineEdit, listWidget); the edit takes
// the box's focus.
void COMBOBOX::build() {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("edit"));
    auto* list = new PickList(box);
    list->setObjectName(QStringLiteral("list"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    layout->addWidget(edit, 0);
    layout->addWidget(list, 1);
    box->setFocusProxy(edit);
    initWidget(box);
    list->programmatic = &programmatic_;
    // A pick copies the selected text into the edit under the guard, then raises the list-select
    // event; where nothing is selected only the event is raised.
    list->picked = [this] {
        QListWidget* l = listWidget();
        QLineEdit* e = lineEdit();
        auto sel = l->selectedItems();
        if (!sel.isEmpty()) {
            ProgrammaticGuard g(programmatic_);
            e->setText(sel.first()->text());
        }
        routeListSelect();
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] { list->selectionChangedByUser(); });
    // textEdited comes only from the user's typing, not from setText, so the program's own text
    // changes do not move the list.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) {
        // Typing moves the list's selection to the first item that begins with the text.
        ProgrammaticGuard g(programmatic_);
        QListWidget* l = listWidget();
        // A prefix search from the top; empty text or no match clears both selection and current
        // row.
        int pos = text.isEmpty() ? 0 : findIn(l, ss(text), false, 0);
        if (pos > 0) {
            // In single selection this also selects the row; the guard keeps it from being
            // reported as a pick.
            l->setCurrentRow(pos - 1);
            l->scrollToItem(l->item(pos - 1));
        } else {
            l->clearSelection();
            l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        }
    });
}

QLineEdit* COMBOBOX::lineEdit() const {
    QWidget* w = HANDLE();
    return w ? w->findChild<QLineEdit*>(QStringLiteral("edit")) : nullptr;
}

QListWidget* COMBOBOX::listWidget() const {
    QWidget* w = HANDLE();
    return w ? w->findChild<QListWidget*>(QStringLiteral("list")) : nullptr;
}

void COMBOBOX::FILLUSING(const std::vector<std::string>& texts) {
    ProgrammaticGuard g(programmatic_);
    CLEAR();
    for (const auto& t : texts) ADDITEM(t);
}

void COMBOBOX::FILLUSING(const std::vector<std::pair<std::string, rt::Value>>& items) {
    ProgrammaticGuard g(programmatic_);
    CLEAR();
    for (const auto& [t, v] : items) ADDITEM(t, 0, v);
}

int COMBOBOX::ADDITEM(const std::string& text, int pos, const rt::Value& value) {
    ProgrammaticGuard g(programmatic_);
    // Sorted insertion follows the CBS_SORT style bit.
    return listAdd(listWidget(), values_, text, pos, value, (STYLE() & CBS_SORT) != 0);
}

bool COMBOBOX::DELETEITEM(int pos) {
    ProgrammaticGuard g(programmatic_);
    return listDelete(listWidget(), values_, pos);
}

void COMBOBOX::CLEAR() {
    ProgrammaticGuard g(programmatic_);
    if (QListWidget* l = listWidget()) l->clear();
    // The edit is emptied too, as no item is left to show.
    if (QLineEdit* e = lineEdit()) e->clear();
    values_.clear();
}

int COMBOBOX::ITEMCOUNT() const { return listCount(listWidget()); }

std::string COMBOBOX::GETITEM(int pos) const { return listText(listWidget(), pos); }

rt::Value COMBOBOX::GETITEMVALUE(int pos) const { return listValue(values_, pos); }

int COMBOBOX::FINDITEM(const std::string& text, bool exact, int start) const {
    return findIn(listWidget(), text, exact, start);
}

// Goes through CURRENTITEMNO, which also puts the item's text in the edit.
bool COMBOBOX::SELECTITEM(int pos) {
    if (pos < 1 || pos > ITEMCOUNT()) return false;
    CURRENTITEMNO(pos);
    return true;
}

int COMBOBOX::CURRENTITEMNO() const {
    QListWidget* l = listWidget();
    if (!l) return 0;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) return i + 1;
    return 0;
}

void COMBOBOX::CURRENTITEMNO(int pos) {
    QListWidget* l = listWidget();
    QLineEdit* e = lineEdit();
    if (!l || !e) return;
    ProgrammaticGuard g(programmatic_);
    // Out of range: no selection, no current row and an empty edit.
    if (pos < 1 || pos > l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        e->clear();
        return;
    }
    l->setCurrentRow(pos - 1);
    l->item(pos - 1)->setSelected(true);
    l->scrollToItem(l->item(pos - 1));
    e->setText(l->item(pos - 1)->text());
}

std::string COMBOBOX::CURRENTITEM() const { return GETITEM(CURRENTITEMNO()); }

std::string COMBOBOX::CURRENTTEXT() const {
    QLineEdit* e = lineEdit();
    return e ? ss(e->text()) : std::string();
}

void COMBOBOX::CURRENTTEXT(const std::string& text) {
    ProgrammaticGuard g(programmatic_);
    if (QLineEdit* e = lineEdit()) e->setText(qs(text));
}

rt::Value COMBOBOX::VALUE() const {
    int pos = CURRENTITEMNO();
    // With an item selected, its paired value; otherwise the edit's text as a value, so typed text
    // that matches no item is still returned.
    return pos > 0 ? GETITEMVALUE(pos) : rt::Value(CURRENTTEXT());
}

void COMBOBOX::VALUE(const rt::Value& v) {
    for (size_t i = 0; i < values_.size(); ++i) {
        if (values_[i].same(v)) {
            CURRENTITEMNO(int(i) + 1);
            return;
        }
    }
    // With no value matching, the selection is cleared; a string value is then shown in the edit,
    // any other leaves it empty.
    CURRENTITEMNO(0);
    if (v.isString()) CURRENTTEXT(v.str());
}

// ---------------------------------------------------------------------------------------
// Table view

DATALISTVIEW::DATALISTVIEW(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) {
    build();
}
DATALISTVIEW::DATALISTVIEW(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

// Starts as a read-only table of single selectable cells with a fixed, unclickable header and no
// row numbers.
void DATALISTVIEW::build() {
    auto* t = new QTableWidget();
    t->setShowGrid(false);
    t->verticalHeader()->hide();
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setSectionsClickable(false);
    t->horizontalHeader()->setSectionsMovable(false);
    initWidget(t);
}

QTableWidget* DATALISTVIEW::tableWidget() const { return qobject_cast<QTableWidget*>(HANDLE()); }

bool DATALISTVIEW::GRIDLINES() const {
    QTableWidget* t = tableWidget();
    return t && t->showGrid();
}
void DATALISTVIEW::GRIDLINES(bool on) {
    if (QTableWidget* t = tableWidget()) t->setShowGrid(on);
}
void DATALISTVIEW::FULLROWSELECT(bool on) {
    // Kept in the field as well as applied to the widget, as are the other settings below.
    fullRowSelect_ = on;
    if (QTableWidget* t = tableWidget())
        t->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}
void DATALISTVIEW::HEADERDRAGDROP(bool on) {
    headerDragDrop_ = on;
    if (QTableWidget* t = tableWidget()) t->horizontalHeader()->setSectionsMovable(on);
}
void DATALISTVIEW::TEXTBACKGROUNDCOLOR(const gui::COLOR& color) {
    textBackground_ = color;
    if (QTableWidget* t = tableWidget()) {
        QPalette pal = t->palette();
        // Base is the palette role behind the cells.
        pal.setColor(QPalette::Base, color.qcolor());
        t->setPalette(pal);
    }
}
int DATALISTVIEW::COLUMNCOUNT() const {
    QTableWidget* t = tableWidget();
    return t ? t->columnCount() : 0;
}
void DATALISTVIEW::DELETEALLCOLUMNS() {
    if (QTableWidget* t = tableWidget()) {
        // Dropping rows then columns empties the table of all cells as well as headers.
        t->setRowCount(0);
        t->setColumnCount(0);
    }
}

}  // namespace gui
