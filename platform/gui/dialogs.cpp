#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/gui/window.h"

namespace gui {

namespace {
ModalRunner& currentRunner() {
    static ModalRunner r;
    return r;
}

intptr_t defaultRunner(const ModalRequest& req) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return batchModalRunner(req);
    if (req.kind == ModalRequest::Kind::Dialog && req.qtDialog) return req.qtDialog->exec();
    if (req.kind == ModalRequest::Kind::Dialog) {
        DIALOGWINDOW* d = req.dialog;
        if (!d || !d->HANDLE()) return 0;
        QWidget* w = d->HANDLE();
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        // The dialog object may be deleted while it is up (with the window it is a member of,
        // by a timer): the loop then ends without reading it again.
        const auto dialog = d->ownCodeState();
        QEventLoop loop;
        while (!dialog->gone && !d->isEnded() && d->HANDLE() && d->HANDLE()->isVisible())
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return dialog->gone ? 0 : d->RESULT();
    }
    // The box is a child of its owner's widget, which may go while the box is up (the owner
    // deleted by a timer, or with the window it is a page of): the box then goes with it and
    // its loop ends as if it were cancelled, where a box on this stack would be freed by its
    // parent under the loop.
    const QPointer<QMessageBox> guard = new QMessageBox(req.owner ? req.owner->HANDLE() : nullptr);
    QMessageBox& box = *guard;
    box.setWindowTitle(QString::fromStdString(req.caption));
    // A message box shows its text as it stands, as the system's does: a file name such as
    // "<b>x" is no markup, and a line break stays one.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(req.text));
    switch (req.style & 0xF0) {
    case BOXICONHAND: box.setIcon(QMessageBox::Critical); break;
    case BOXICONQUESTIONMARK: box.setIcon(QMessageBox::Question); break;
    case BOXICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case BOXICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButton second = QMessageBox::NoButton;
    switch (req.style & 0x0F) {
    case BOXOKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        second = QMessageBox::Cancel;
        break;
    case BOXYESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        second = QMessageBox::No;
        break;
    case BOXYESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        second = QMessageBox::No;
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    if ((req.style & BOXDEFBUTTON2) && second != QMessageBox::NoButton) box.setDefaultButton(second);
    const int answer = box.exec();
    delete guard.data();
    switch (answer) {
    case QMessageBox::Ok: return BOXREPLYOK;
    case QMessageBox::Yes: return BOXREPLYYES;
    case QMessageBox::No: return BOXREPLYNO;
    default: return BOXREPLYCANCEL;
    }
}
}  // namespace

ModalRunner setModalRunner(ModalRunner runner) {
    ModalRunner old = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return old;
}

intptr_t batchModalRunner(const ModalRequest& req) {
    if (req.kind == ModalRequest::Kind::Dialog) {
        if (req.qtDialog) req.qtDialog->reject();
        if (req.dialog) req.dialog->ENDDIALOG(0);
        return 0;
    }
    int buttons = req.style & 0x0F;
    return (buttons == BOXYESNO || buttons == BOXYESNOCANCEL) ? BOXREPLYYES : BOXREPLYOK;
}

intptr_t runModal(const ModalRequest& req) {
    if (currentRunner()) return currentRunner()(req);
    return defaultRunner(req);
}

TEXTBOX::TEXTBOX(WINDOW* owner, const std::string& caption, const std::string& text, int style)
    : TEXTBOX("TEXTBOX", owner, caption, text, style) {}

TEXTBOX::TEXTBOX(const char* boxClass, WINDOW* owner, const std::string& caption, const std::string& text, int style)
    : boxClass_(boxClass), owner_(owner), caption_(caption), text_(text), style_(style) {}

int TEXTBOX::SHOW() {
    ModalRequest req;
    req.kind = ModalRequest::Kind::MessageBox;
    req.boxClass = boxClass_;
    req.caption = caption_;
    req.text = text_;
    req.style = style_;
    req.owner = owner_;
    return int(runModal(req));
}

INFOBOX::INFOBOX(WINDOW* owner, const std::string& caption, const std::string& text)
    : TEXTBOX("INFOBOX", owner, caption, text, BOXOK | BOXICONASTERISK) {}

WARNINGBOX::WARNINGBOX(WINDOW* owner, const std::string& caption, const std::string& text)
    : TEXTBOX("WARNINGBOX", owner, caption, text, BOXOK | BOXICONEXCLAMATION) {}

ERRORBOX::ERRORBOX(WINDOW* owner, const std::string& caption, const std::string& text)
    : TEXTBOX("ERRORBOX", owner, caption, text, BOXOK | BOXICONHAND) {}

}  // namespace gui
