#include "widgets/opensavedialog.h"

#include <pwd.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QTextDocumentFragment>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/gui/window.h"
#include "platform/win/plainfile.h"

namespace widgets {

namespace {
OPENSAVEDIALOG*& currentDialog() {
    static OPENSAVEDIALOG* d = nullptr;
    return d;
}
OPENSAVEDIALOG::HelpHandler& helpHandler() {
    static OPENSAVEDIALOG::HelpHandler h;
    return h;
}
QString qs(const std::string& s) { return QString::fromStdString(s); }
QString slashes(const std::string& s) { return qs(s).replace(QLatin1Char('\\'), QLatin1Char('/')); }
// A chosen name made absolute, a ".." kept for the system to take after the link before it
// (QDir::cleanPath would drop it with that link, naming another file); a folder's name ends
// without its slash, as the dialog names it.
QString absolute(const QString& name) {
    QString path = qs(win::absoluteName(name.toStdString()));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}
// A folder for the dialog to show: Qt cleans a ".." away as text, so one is taken first where the
// system takes it, after the link before it.
QString folderOf(const QString& name) {
    const QString slashed = QLatin1Char('/') + name + QLatin1Char('/');
    return slashed.contains(QLatin1String("/../")) ? qs(win::systemName(name.toStdString())) : name;
}

// The longest path and file name the system takes (PATH_MAX, NAME_MAX), in bytes.
constexpr qsizetype kLongestPath = 4096;
constexpr qsizetype kLongestName = 255;

// Whether `name` can name a file at all: a path of at most kLongestPath bytes whose parts have
// at most kLongestName bytes each (a UTF-16 unit is at least one byte). Cheap, so that the
// reading of a long text need not ask the disk about pieces that span several names.
bool possibleName(const QString& name) {
    if (name.isEmpty() || name.size() > kLongestPath) return false;
    for (const QStringView part : QStringView(name).split(QLatin1Char('/')))
        if (part.size() > kLongestName) return false;
    return true;
}

// A text a message quotes, as the name box shows it, its line breaks and other control
// characters blanks, cut after its first 200 characters with an ellipsis: a pasted list of
// thousands of names, or a column of short lines, would make a box far taller than the screen.
// The characters are those the user sees: a letter keeps its accents, a flag its two halves.
QString shortened(const QString& text) {
    constexpr int kMostShown = 200;
    QString shown = text;
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = QLatin1Char(' ');
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    qsizetype end = 0;
    for (int n = 0; n < kMostShown && end >= 0 && end < shown.size(); ++n) end = characters.toNextBoundary();
    return end < 0 || end >= shown.size() ? shown : shown.left(end) + QChar(0x2026);
}

// The names of the list form, in which the dialog writes a selection of several files: every
// name between double quotes, the names one or more blanks apart ("a.dbf" "b.dbf"). A name may
// hold double quotes itself (Linux allows them), so a quote closes a name only before a blank
// or the end of the text, and where several quotes could close one, the first whose name
// `fits` (a file of the folder, for an open dialog) and lets the rest of the text be read
// too. Only names that can name a file are tried, so a text of thousands of names that is not
// wholly in the form is found so at once. Empty when the text is not wholly in that form.
QStringList framedNames(const QString& text, const std::function<bool(const QString&)>& fits) {
    const qsizetype n = text.size();
    auto skipBlanks = [&](qsizetype at) {
        while (at < n && text[at] == QLatin1Char(' ')) ++at;
        return at;
    };
    auto nextClosing = [&](qsizetype from) -> qsizetype {
        for (qsizetype at = text.indexOf(QLatin1Char('"'), from); at >= 0; at = text.indexOf(QLatin1Char('"'), at + 1))
            if (at + 1 == n || text[at + 1] == QLatin1Char(' ')) return at;
        return -1;
    };
    // A search with a stack of the names read so far, each as its opening and closing quote;
    // an opening from which the rest cannot be read is noted, so no reading is tried twice.
    struct Name {
        qsizetype open, close;
    };
    std::vector<Name> read;
    std::unordered_set<qsizetype> hopeless;
    const qsizetype first = skipBlanks(0);
    if (first == n || text[first] != QLatin1Char('"')) return {};
    read.push_back({first, first});
    while (!read.empty()) {
        Name& name = read.back();
        qsizetype close = nextClosing(name.close + 1);
        for (; close >= 0; close = nextClosing(close + 1)) {
            const qsizetype length = close - name.open - 1;
            if (length > kLongestPath) {
                close = -1;
                break;
            }
            if (const QString candidate = text.mid(name.open + 1, length); possibleName(candidate) && fits(candidate))
                break;
        }
        if (close < 0) {
            hopeless.insert(name.open);
            read.pop_back();
            continue;
        }
        name.close = close;
        const qsizetype next = skipBlanks(close + 1);
        if (next == n) {
            QStringList names;
            for (const Name& r : read) names << text.mid(r.open + 1, r.close - r.open - 1);
            return names;
        }
        if (text[next] == QLatin1Char('"') && !hopeless.count(next)) read.push_back({next, next});
    }
    return {};
}

// The file dialog, reading the name box as the user means it where Qt's own reading does not:
// Qt takes every text with a double quote for a list of names between quotes, so a single name
// that holds one (x"y.mcf) became another file (y.mcf), and it selects the names of a pasted
// list in the folder's list one at a time, each selection reading the whole text again, which
// took minutes for a few thousand names.
class FileDialog : public QFileDialog {
public:
    explicit FileDialog(QWidget* parent) : QFileDialog(parent) {}

    // Called once the dialog is set up: the name box's completion and the state of its
    // Open or Save button follow this dialog's reading from then on.
    void readNameBoxOurselves() {
        edit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        list_ = findChild<QListView*>(QStringLiteral("listView"));
        model_ = list_ ? qobject_cast<QFileSystemModel*>(list_->model()) : nullptr;
        if (!edit_) return;
        // A line edit takes 32767 characters by default, fewer than a few thousand names.
        edit_->setMaxLength(std::numeric_limits<int>::max());
        // Qt's completion selects the names one at a time; ours selects them at once. Where
        // the list is not ours to select in, Qt's stays.
        if (model_ && list_->selectionModel())
            QObject::disconnect(edit_, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
        else
            model_ = nullptr;
        // Connected after the dialog's own check of the name box, so it has the last word.
        QObject::connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { nameBoxChanged(text); });
    }
    QStringList chosenFiles() const { return chosen_.isEmpty() ? selectedFiles() : chosen_; }

    void accept() override {
        chosen_.clear();
        const QString text = edit_ ? edit_->text() : QString();
        // Text without a double quote is one name, as Qt reads it; Qt would save it in a
        // folder that does not exist, though, or take a folder's name for a file's.
        if (!text.contains(QLatin1Char('"'))) {
            const QStringList files = acceptMode() == AcceptSave ? selectedFiles() : QStringList();
            if (const QFileInfo file(files.value(0)); files.size() == 1 && !file.isDir()) {
                if (const QString folder = missingFolder(text, file); !folder.isEmpty()) {
                    refuse(folderNotFound(folder));
                    return;
                }
            }
            QFileDialog::accept();
            return;
        }
        if (acceptMode() == AcceptOpen)
            acceptToOpen(text);
        else
            acceptToSave(text);
    }

private:
    // A leading "~" names a home folder, as in Qt's reading of a name without quotes, unless
    // the folder holds a file of that very name.
    QString pathOf(const QString& name) const {
        const QString literal = absolute(directory().absoluteFilePath(name));
        if (!name.startsWith(QLatin1Char('~')) || QFileInfo::exists(literal)) return literal;
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString user = name.mid(1, slash < 0 ? -1 : slash - 1);
        QString home = QDir::homePath();
        if (!user.isEmpty()) {
            const passwd* account = getpwnam(QFile::encodeName(user).constData());
            if (!account) return literal;
            home = QFile::decodeName(account->pw_dir);
        }
        return absolute(slash < 0 ? home : home + name.mid(slash));
    }
    bool isFile(const QString& name) const { return QFileInfo(pathOf(name)).isFile(); }

    // The files an open dialog's text names, each once: the names of the list form where every
    // one is a file of the folder, else the one file the whole text names; none when it names
    // no file. The text holds a double quote.
    QStringList filesToOpen(const QString& text) const {
        QStringList files;
        QStringList names = framedNames(text, [this](const QString& name) { return isFile(name); });
        if (names.isEmpty() && isFile(text)) names << text;
        for (const QString& name : names)
            if (const QString path = pathOf(name); !files.contains(path)) files << path;
        return files;
    }
    // The one name a save dialog's text gives: its one framed name or the whole text; empty
    // for a list of several names.
    QString nameToSave(const QString& text) const {
        const QStringList names = framedNames(text, [](const QString&) { return true; });
        return names.size() > 1 ? QString() : names.isEmpty() ? text : names.front();
    }

    // The files selected in the folder's list where `text` is what the dialog writes into the
    // name box for that selection (the names, each framed in double quotes where there are
    // several): the files the user selected, whatever their names hold, which the text cannot
    // tell apart ("a.dbf" "b.dbf" "c.dbf" for a.dbf and a file named b.dbf" "c.dbf). None
    // where the box holds other text, which the user typed or pasted.
    QStringList filesSelectedInTheList(const QString& text) const {
        if (!model_ || text.isEmpty()) return {};
        QStringList names, files;
        for (const QModelIndex& row : list_->selectionModel()->selectedRows()) {
            if (model_->isDir(row)) continue;
            names << row.data().toString();
            files << model_->filePath(row);
        }
        if (names.size() > 1)
            for (QString& name : names) name = QLatin1Char('"') + name + QLatin1Char('"');
        return names.join(QLatin1Char(' ')) == text ? files : QStringList();
    }

    void acceptToOpen(const QString& text) {
        const QStringList selected = filesSelectedInTheList(text);
        const QStringList files = selected.isEmpty() ? filesToOpen(text) : selected;
        if (files.isEmpty()) {
            if (const QFileInfo folder(pathOf(text)); folder.isDir()) {
                setDirectory(folderOf(pathOf(text)));
                edit_->clear();
                return;
            }
            // The name the user is told about: the first of the list that is missing.
            QString missing = text;
            for (const QString& name : framedNames(text, [](const QString&) { return true; }))
                if (!isFile(name)) {
                    missing = name;
                    break;
                }
            refuse(QFileDialog::tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                       .arg(shortened(missing)));
            return;
        }
        if (files.size() > 1 && fileMode() != ExistingFiles) {
            refuse(nameCannotBeUsed(text));
            return;
        }
        chosen_ = files;
        QDialog::accept();
    }

    void acceptToSave(const QString& text) {
        const QStringList selected = filesSelectedInTheList(text);
        const QString name = selected.size() == 1 ? selected.front() : nameToSave(text);
        if (name.isEmpty()) {
            refuse(nameCannotBeUsed(text));
            return;
        }
        QString path = pathOf(name);
        QFileInfo info(path);
        if (info.isDir()) {
            setDirectory(folderOf(path));
            edit_->clear();
            return;
        }
        if (!defaultSuffix().isEmpty() && !info.fileName().contains(QLatin1Char('.'))) {
            path += QLatin1Char('.') + defaultSuffix();
            info.setFile(path);
        }
        if (const QString folder = missingFolder(name, info); !folder.isEmpty()) {
            refuse(folderNotFound(folder));
            return;
        }
        if (QFile::encodeName(info.fileName()).size() > kLongestName) {
            refuse(nameCannotBeUsed(text));
            return;
        }
        if (info.exists() && !testOption(DontConfirmOverwrite)) {
            gui::ModalRequest ask;
            ask.caption = windowTitle().toStdString();
            ask.text =
                QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(shortened(info.fileName())).toStdString();
            // No is the default, as in the question Qt asks about a name typed plainly.
            ask.style = gui::BOXYESNO | gui::BOXICONEXCLAMATION | gui::BOXDEFBUTTON2;
            if (gui::runModal(ask) != gui::BOXREPLYYES) return;
        }
        chosen_ = {path};
        QDialog::accept();
    }

    // The folder that a name to save in `file` asks for and that does not exist: the name itself
    // where it ends with "/" (a folder's name) and is no folder, else the file's folder; empty
    // when none is missing.
    QString missingFolder(const QString& name, const QFileInfo& file) const {
        if (name.endsWith(QLatin1Char('/'))) return pathOf(name);
        return file.dir().exists() ? QString() : file.path();
    }
    static QString folderNotFound(const QString& folder) {
        return QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
            .arg(shortened(folder));
    }
    // Qt's own words (so its translations serve) for a name the dialog cannot take, as plain
    // text: a message box shows its text as it stands.
    static QString nameCannotBeUsed(const QString& text) {
        return QTextDocumentFragment::fromHtml(
                   QCoreApplication::translate("QFileSystemModel",
                                               "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with "
                                               "fewer characters or no punctuation marks.")
                       .arg(shortened(text).toHtmlEscaped()))
            .toPlainText();
    }
    // Tells the user why the text was not taken; the dialog stays open.
    void refuse(const QString& text) const {
        gui::ModalRequest r;
        r.caption = windowTitle().toStdString();
        r.text = text.toStdString();
        r.style = gui::BOXOK | gui::BOXICONEXCLAMATION;
        gui::runModal(r);
    }

    // Whether the one name of an open dialog's text without double quotes names a file or
    // folder that is there, as Qt's accept reads the name (the default suffix added to a name
    // without a dot). Qt's check of the name box finds only what the folder's list shows, so a
    // hidden file (".name") or one the name filter leaves out left the Open button disabled
    // though its name was typed whole.
    bool namesSomethingThere(const QString& text) const {
        if (text.isEmpty() || !possibleName(text)) return false;
        QString path = pathOf(text);
        if (!defaultSuffix().isEmpty() && !QFileInfo(path).isDir() && !QFileInfo(path).fileName().contains(QLatin1Char('.')))
            path += QLatin1Char('.') + defaultSuffix();
        return QFileInfo::exists(path);
    }

    // Qt enables the Open or Save button by its own reading of a text with double quotes; the
    // button takes any such text here, and pressing it confirms the files this dialog reads in
    // it or tells why it cannot. An open dialog's button also takes the name of a file or
    // folder that is there, which Qt's accept then opens or enters, though the list may not
    // show it.
    void nameBoxChanged(const QString& text) {
        // The text the dialog wrote for the list's selection names no other files.
        if (model_ && filesSelectedInTheList(text).isEmpty()) selectNamedFiles(text);
        if (!text.contains(QLatin1Char('"')) && !(acceptMode() == AcceptOpen && namesSomethingThere(text))) return;
        auto* box = findChild<QDialogButtonBox*>();
        if (QPushButton* button =
                box ? box->button(acceptMode() == AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save) : nullptr)
            button->setEnabled(true);
    }

    // Selects in the folder's list the files the name box names, all in one step, and, while
    // the user types, unselects those it no longer names.
    void selectNamedFiles(const QString& text) {
        QItemSelectionModel* selection = list_->selectionModel();
        if (text.startsWith(QStringLiteral("//")) || text.startsWith(QLatin1Char('\\'))) {
            selection->clearSelection();
            return;
        }
        QStringList files;
        if (text.contains(QLatin1Char('"'))) {
            files = acceptMode() == AcceptOpen ? filesToOpen(text) : QStringList{pathOf(nameToSave(text))};
        } else if (!text.isEmpty()) {
            files << pathOf(text);
            if (!defaultSuffix().isEmpty() && !QFileInfo(text).fileName().contains(QLatin1Char('.')))
                files << pathOf(text + QLatin1Char('.') + defaultSuffix());
        }
        const QModelIndex root = list_->rootIndex();
        std::vector<int> rows;
        for (const QString& file : files)
            if (const QModelIndex at = model_->index(file); at.isValid() && at.parent() == root) rows.push_back(at.row());
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // Neighbouring rows go in one range: a selection of a whole folder is one range.
        QItemSelection wanted, added;
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
            const QModelIndex top = model_->index(rows[i], 0, root), bottom = model_->index(rows[j], 0, root);
            wanted.select(top, bottom);
            for (int r = rows[i]; r <= rows[j];) {
                int end = r;
                if (!selection->isRowSelected(r, root)) {
                    while (end < rows[j] && !selection->isRowSelected(end + 1, root)) ++end;
                    added.select(model_->index(r, 0, root), model_->index(end, 0, root));
                }
                r = end + 1;
            }
            i = j + 1;
        }
        if (!added.isEmpty()) selection->select(added, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!edit_->hasFocus()) return;
        QItemSelection dropped;
        for (const QModelIndex& row : selection->selectedRows())
            if (!wanted.contains(row)) dropped.select(row, row);
        if (!dropped.isEmpty()) selection->select(dropped, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }

    QLineEdit* edit_ = nullptr;
    QListView* list_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QStringList chosen_;
};
}  // namespace

OPENSAVEDIALOG::OPENSAVEDIALOG(gui::WINDOW* owner, const std::string& initialName, const rt::Value& open)
    : owner_(owner), fileName_(initialName) {
    open_ = open.isLogical() ? open.log() : true;
    flags_ = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
    flags_ |= open_ ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY;
}

OPENSAVEDIALOG::~OPENSAVEDIALOG() {
    if (currentDialog() == this) currentDialog() = nullptr;
}

OPENSAVEDIALOG* OPENSAVEDIALOG::current() { return currentDialog(); }

OPENSAVEDIALOG::HelpHandler OPENSAVEDIALOG::setHelpHandler(HelpHandler handler) {
    HelpHandler old = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return old;
}

void OPENSAVEDIALOG::HELP() {
    if (helpHandler()) helpHandler()(*this);
}

void OPENSAVEDIALOG::SETFILTER(const std::vector<std::string>& patterns, const std::vector<std::string>& names,
                               int index) {
    patterns_ = patterns;
    names_ = names;
    filterIndex_ = index;
}

void OPENSAVEDIALOG::SETSTYLE(uint32_t flag, bool on) {
    if (on)
        flags_ |= flag;
    else
        flags_ &= ~flag;
}

bool OPENSAVEDIALOG::SHOW() {
    // A child of its owner's widget, which may go while the dialog is up (the owner deleted by
    // a timer meanwhile): the dialog goes with it and counts as cancelled, where one on this
    // stack would be freed under its loop.
    const QPointer<FileDialog> guard = new FileDialog(owner_ ? owner_->HANDLE() : nullptr);
    FileDialog& dlg = *guard;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!open_)
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (flags_ & OFN_ALLOWMULTISELECT)
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else if (flags_ & OFN_FILEMUSTEXIST)
        dlg.setFileMode(QFileDialog::ExistingFile);
    else
        dlg.setFileMode(QFileDialog::AnyFile);
    if (!open_ && !(flags_ & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!caption_.empty()) dlg.setWindowTitle(qs(caption_));
    const QString defExt = qs(defExt_).remove(0, !defExt_.empty() && defExt_.front() == '.' ? 1 : 0);
    if (!defExt.isEmpty()) dlg.setDefaultSuffix(defExt);
    // The file names of the disk keep their case; the patterns must not care about it.
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);

    QStringList filters;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        QString patterns = qs(patterns_[i]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        QString name = i < names_.size() && !names_[i].empty() ? qs(names_[i]) : patterns;
        filters << (name == patterns ? patterns : name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        int index = filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filterIndex_ : 1;
        dlg.selectNameFilter(filters[index - 1]);
    }

    if (!initialDirectory_.empty()) dlg.setDirectory(folderOf(slashes(initialDirectory_)));
    const std::string initial = fileName_.isString() ? fileName_.str() : std::string();
    if (!initial.empty()) {
        QFileInfo info(slashes(initial));
        const QString name = info.fileName();
        if (slashes(initial).contains(QLatin1Char('/'))) dlg.setDirectory(folderOf(absolute(info.path())));
        // A pattern only narrows the list, which the filters already do.
        if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) dlg.selectFile(name);
    }

    dlg.readNameBoxOurselves();
    if (flags_ & OFN_SHOWHELP) {
        if (auto* box = dlg.findChild<QDialogButtonBox*>()) {
            box->addButton(QDialogButtonBox::Help);
            QObject::connect(box, &QDialogButtonBox::helpRequested, &dlg, [this] { HELP(); });
        }
    }

    currentDialog() = this;
    dialog_ = &dlg;
    gui::ModalRequest req;
    req.kind = gui::ModalRequest::Kind::Dialog;
    req.qtDialog = &dlg;
    req.owner = owner_;
    req.caption = caption_;
    const intptr_t answer = gui::runModal(req);
    dialog_ = nullptr;
    const bool there = !guard.isNull();
    const std::unique_ptr<FileDialog> done(guard.data());

    if (there && !filters.isEmpty()) {
        int chosen = int(filters.indexOf(dlg.selectedNameFilter()));
        if (chosen >= 0) filterIndex_ = chosen + 1;
    }
    QStringList files = there && answer == QDialog::Accepted ? dlg.chosenFiles() : QStringList();
    files.removeAll(QString());
    // The flag word as the dialog leaves it, which a later SHOW starts from: the hook it
    // always installs, and whether the chosen name's extension differs from DEFEXT.
    flags_ |= OFN_ENABLEHOOK;
    const bool otherExtension = !files.isEmpty() && !defExt.isEmpty() &&
                                QFileInfo(files.front()).suffix().compare(defExt, Qt::CaseInsensitive) != 0;
    flags_ = otherExtension ? flags_ | OFN_EXTENSIONDIFFERENT : flags_ & ~OFN_EXTENSIONDIFFERENT;
    if (files.isEmpty()) {
        fileName_ = rt::Value(std::string());
        return false;
    }
    if (files.size() == 1 || !(flags_ & OFN_ALLOWMULTISELECT) || !open_) {
        fileName_ = rt::Value(absolute(files.front()).toStdString());
        return true;
    }
    rt::Array names;
    for (const QString& f : files) names.push_back(rt::Value(absolute(f).toStdString()));
    fileName_ = rt::Value::array(std::move(names));
    return true;
}

}  // namespace widgets
