#include "platform/gui/controls.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QValidator>
#include <algorithm>

#include "platform/gui/controls_internal.h"

namespace gui {

using detail::qs;
using detail::ss;

namespace {
// The one line a text with line breaks becomes in a single-line edit: each CR LF, CR or LF
// one blank. `pos`, a place in the text, is moved to the same place in the line.
bool hasLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

QString oneLine(const QString& text, int* pos = nullptr) {
    QString line;
    line.reserve(text.size());
    int at = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            if (pos && i + 1 < *pos) --at;
            ++i;
        }
        line += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    if (pos) *pos = at;
    return line;
}

// What a single-line edit takes: one line. A text pasted, dropped or set with line breaks in it
// (a whole line copied from an editor brings its line end) takes each CR LF, CR or LF as one
// blank, where the toolkit would keep them inside the line, unseen, for whoever reads the text.
// The edit puts a pasted or dropped text in as that line itself (EditWidget), so that Undo
// takes it back: a text the validator changes costs the edit its whole undo history.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int& pos) const override {
        if (hasLineBreak(text)) text = oneLine(text, &pos);
        return Acceptable;
    }
};

// An edit that tells its control when it gains or loses the focus.
class EditWidget : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        auto* edit = dynamic_cast<SINGLELINEEDIT*>(GUIOBJECT::fromHandle(this));
        int pos = cursorPosition();
        int selStart = selectionStart();
        int selLen = selectedText().size();
        QLineEdit::focusInEvent(e);
        if (!edit) return;
        switch (edit->FOCUSSELECT()) {
        case 1: selectAll(); break;
        case 2: home(false); break;
        case 3: end(false); break;
        default:
            if (selStart >= 0 && selLen > 0) setSelection(selStart, selLen);
            else {
                deselect();
                setCursorPosition(pos);
            }
            break;
        }
        edit->focusChanged(true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (auto* edit = dynamic_cast<SINGLELINEEDIT*>(GUIOBJECT::fromHandle(this))) edit->focusChanged(false);
    }

    // A paste whose text holds line breaks puts in the line they make, as one step of Undo, as
    // the toolkit's own paste puts in a text without them. Every other paste is the toolkit's.
    void keyPressEvent(QKeyEvent* e) override {
        if (e == QKeySequence::Paste && !isReadOnly()) {
            // Ctrl+Shift+Insert pastes the selection where the system has one (X11).
            const bool selection = e->key() == Qt::Key_Insert &&
                                   e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            if (pasteLine(selection ? QClipboard::Selection : QClipboard::Clipboard)) {
                e->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        QMenu* menu = createStandardContextMenu();
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction* action = pasteAction(menu)) {
            action->disconnect(this);
            QObject::connect(action, &QAction::triggered, this, [this] {
                if (!pasteLine(QClipboard::Clipboard)) QLineEdit::paste();
            });
        }
        menu->popup(e->globalPos());
    }
    // The middle button pastes the selection (X11), as the toolkit does it.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
            const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
            if (hasLineBreak(text)) {
                deselect();
                insert(oneLine(text));
                e->accept();
                return;
            }
        }
        QLineEdit::mouseReleaseEvent(e);
    }
    // A dropped text with line breaks: the toolkit's drop of the line they make.
    void dropEvent(QDropEvent* e) override {
        const QMimeData* data = e->mimeData();
        if (isReadOnly() || !data || !data->hasText() || !hasLineBreak(data->text())) {
            QLineEdit::dropEvent(e);
            return;
        }
        QMimeData line;
        line.setText(oneLine(data->text()));
        QDropEvent copy(e->position(), e->possibleActions(), &line, e->buttons(), e->modifiers(), e->type());
        copy.setDropAction(e->dropAction());
        QLineEdit::dropEvent(&copy);
        e->setDropAction(copy.dropAction());
        e->setAccepted(copy.isAccepted());
    }

private:
    // The Paste item of the toolkit's menu: named so by later toolkits, else known by its text
    // (in the language of the toolkit's texts), the shortcut after a tab left aside.
    static QAction* pasteAction(QMenu* menu) {
        const QString paste = QLineEdit::tr("&Paste");
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") || a->text().section(u'\t', 0, 0) == paste) return a;
        return nullptr;
    }
    // Pastes the clipboard's text as one line where it holds line breaks; false, having done
    // nothing, where it holds none (the toolkit's paste then does it).
    bool pasteLine(QClipboard::Mode mode) {
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (!hasLineBreak(text)) return false;
        // As the toolkit's paste: a step of its own for Undo, begun before and ended after it.
        beginStep();
        insert(oneLine(text));
        beginStep();
        return true;
    }
    // Makes the edit's next change begin a step of its own for Undo. The toolkit begins one
    // where the caret moves, and where an empty edit is cleared; the caret and the selection
    // come back where they were.
    void beginStep() {
        if (text().isEmpty()) {
            clear();
            return;
        }
        const int caret = cursorPosition();
        const int start = selectionStart();
        const int length = int(selectedText().size());
        setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
        if (start < 0 || length == 0)
            setCursorPosition(caret);
        else if (caret == start)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Single-line edit

SINGLELINEEDIT::SINGLELINEEDIT(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) {
    build();
}
SINGLELINEEDIT::SINGLELINEEDIT(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

void SINGLELINEEDIT::build() {
    auto* e = new EditWidget();
    e->setValidator(new OneLine(e));
    e->setReadOnly(STYLE() & ES_READONLY);
    if (STYLE() & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    initWidget(e);
}

QLineEdit* SINGLELINEEDIT::lineEdit() const { return qobject_cast<QLineEdit*>(HANDLE()); }

void SINGLELINEEDIT::focusChanged(bool gotFocus) { routeFocusChange(gotFocus); }

std::string SINGLELINEEDIT::TEXTVALUE() const {
    QLineEdit* e = lineEdit();
    return e ? ss(e->text()) : std::string();
}

void SINGLELINEEDIT::TEXTVALUE(const std::string& text) {
    QLineEdit* e = lineEdit();
    if (!e) return;
    // The limit binds what the user types, not a text the program sets (a filter read from the
    // settings): that is kept whole, never cut.
    const QString value = qs(text);
    if (value.size() > e->maxLength()) e->setMaxLength(int(value.size()));
    e->setText(value);
}

void SINGLELINEEDIT::VALUE(const rt::Value& v) { TEXTVALUE(v.isString() ? v.str() : std::string()); }

gui::SELECTION SINGLELINEEDIT::SELECTION() const {
    QLineEdit* e = lineEdit();
    if (!e) return {};
    if (e->hasSelectedText()) {
        int s = e->selectionStart();
        return gui::SELECTION(s, s + int(e->selectedText().size()));
    }
    int c = e->cursorPosition();
    return gui::SELECTION(c, c);
}

void SINGLELINEEDIT::SELECTION(const gui::SELECTION& sel) {
    QLineEdit* e = lineEdit();
    if (!e) return;
    int len = int(e->text().size());
    int s = std::clamp(sel.START(), 0, len);
    int f = sel.FINISH() < 0 ? len : std::clamp(sel.FINISH(), 0, len);
    if (f == s) {
        e->deselect();
        e->setCursorPosition(s);
    } else {
        e->setSelection(s, f - s);
    }
}

bool SINGLELINEEDIT::READONLY() const {
    QLineEdit* e = lineEdit();
    return e && e->isReadOnly();
}
void SINGLELINEEDIT::READONLY(bool on) {
    if (QLineEdit* e = lineEdit()) e->setReadOnly(on);
}
int SINGLELINEEDIT::TEXTLIMIT() const {
    QLineEdit* e = lineEdit();
    return e ? e->maxLength() : 0;
}
void SINGLELINEEDIT::TEXTLIMIT(int chars) {
    if (QLineEdit* e = lineEdit()) e->setMaxLength(chars > 0 ? chars : 32767);
}

// ---------------------------------------------------------------------------------------
// Multi-line text view

MULTILINEEDIT::MULTILINEEDIT(WINDOW* owner, int id, const QRect& r, uint32_t style) : CONTROL(owner, id, r, style) {
    build();
}
MULTILINEEDIT::MULTILINEEDIT(WINDOW* owner, int id, const POINT& o, const DIMENSION& s, uint32_t style)
    : CONTROL(owner, id, o, s, style) {
    build();
}

void MULTILINEEDIT::build() {
    auto* t = new QPlainTextEdit();
    t->setReadOnly(STYLE() & ES_READONLY);
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    initWidget(t);
}

QPlainTextEdit* MULTILINEEDIT::textEdit() const { return qobject_cast<QPlainTextEdit*>(HANDLE()); }

std::string MULTILINEEDIT::TEXTVALUE() const {
    QPlainTextEdit* t = textEdit();
    if (!t) return {};
    QString s = t->toPlainText();
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ss(s);
}

void MULTILINEEDIT::TEXTVALUE(const std::string& text) {
    QPlainTextEdit* t = textEdit();
    if (!t) return;
    QString s = qs(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (textLimit_ > 0 && s.size() > textLimit_) s.truncate(textLimit_);
    t->setPlainText(s);
}

void MULTILINEEDIT::VALUE(const rt::Value& v) { TEXTVALUE(v.isString() ? v.str() : std::string()); }

}  // namespace gui
