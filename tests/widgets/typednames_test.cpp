// Names typed into the shown open and save dialog: the file given back is the one named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "test_env.h"
#include "widgets/opensavedialog.h"

using namespace widgets;

namespace {

struct Runner {
    gui::ModalRunner previous;
    std::vector<std::string> boxes;
    explicit Runner(std::function<intptr_t(QDialog*)> fn) {
        previous = gui::setModalRunner([this, fn](const gui::ModalRequest& r) -> intptr_t {
            if (!r.qtDialog) {
                boxes.push_back(r.text);
                return gui::BOXREPLYYES;
            }
            return fn(r.qtDialog);
        });
    }
    ~Runner() { gui::setModalRunner(previous); }
};

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

// The user types into the name box of the shown dialog and presses Open or Save; a dialog
// still open after that is cancelled. Qt's own boxes are answered Yes and noted.
intptr_t typeAndPress(QDialog* d, const QString& typed, std::vector<std::string>& boxes) {
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    (void)QTest::qWaitForWindowActive(d);  // not every platform activates; the name box is filled either way
    QCoreApplication::processEvents();
    QTimer qtBoxes;
    QObject::connect(&qtBoxes, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxes.push_back(box->text().toStdString());
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                else box->done(QMessageBox::Yes);
            }
    });
    qtBoxes.start(20);
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* box = d->findChild<QDialogButtonBox*>();
    if (!edit || !box) return QDialog::Rejected;
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QTest::qWait(50);
    QPushButton* button = box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save)
                                                               : box->button(QDialogButtonBox::Open);
    if (!button || !button->isEnabled()) boxes.push_back("(the dialog's " + std::string(button ? "button is disabled" : "button is missing") + ")");
    if (button && button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
    if (d->isVisible() && d->result() != QDialog::Accepted) boxes.push_back("(the dialog stays open)");
    QTest::qWait(50);
    return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

}  // namespace

// A name starting with "~" that is not the home folder ("~x.mcf", "~root/x.mcf"), the name of
// a folder typed to save, names with leading dots, extensions in capitals, a path that leaves
// the folder, an absolute path.
TEST(TypedNames, TheFileGivenBackIsTheFileNamed) {
    const auto dir = mirvano_test::temp_dir("typed42");
    const auto other = mirvano_test::temp_dir("typed42other");
    std::filesystem::create_directory(dir / "home");
    std::filesystem::create_directory(dir / "home" / "root");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "sub.mcf");
    for (const char* f : {"~lock.mcf", "home/~lock.mcf", "home/root/x.mcf", "a.mcf", "sub/in.mcf", ".hidden.mcf",
                          "two words.mcf"})
        touch(dir / f);
    touch(other / "abs.mcf");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString((dir / "home").string()));
    const std::string abs = (other / "abs.mcf").string();
    struct Case {
        bool save;
        std::string typed;
        std::string file;  // full path given back; empty: nothing given back
    };
    const std::vector<Case> cases = {
        {false, "~lock.mcf", (dir / "~lock.mcf").string()},             // not $HOME/lock.mcf or $HOME/~lock.mcf
        {true, "~new.mcf", (dir / "~new.mcf").string()},
        {false, "~root/x.mcf", ""},                                     // root's home, not $HOME/root/x.mcf
        {false, "\"~lock.mcf\"", (dir / "~lock.mcf").string()},
        {true, "sub", ""},                                              // a folder: opened, no file sub.mcf
        {true, "sub/", ""},
        {true, "sub.mcf", ""},                                          // a folder named like a file
        {false, "sub/../a.mcf", (dir / "a.mcf").string()},
        {false, "./a.mcf", (dir / "a.mcf").string()},
        {false, "\".hidden.mcf\"", (dir / ".hidden.mcf").string()},
        {true, ".hidden.mcf", (dir / ".hidden.mcf").string()},   // replaced, after the question
        {true, "a.mcf", (dir / "a.mcf").string()},               // as a file not hidden is
        {true, "NEW.MCF", (dir / "NEW.MCF").string()},
        {true, "data.dbf", (dir / "data.dbf").string()},
        {false, abs, abs},
        {false, "\"" + abs + "\"", abs},
        {false, "two words.mcf", (dir / "two words.mcf").string()},
        {false, "\"two words.mcf\"", (dir / "two words.mcf").string()},
        {true, "  a.mcf", ""},  // a different name ("  a.mcf") or refused; never a.mcf replaced silently
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(!c.save));
        dlg.INITIALDIRECTORY(dir.string());
        dlg.DEFEXT("mcf");
        if (c.save) dlg.SETSTYLE(OFN_OVERWRITEPROMPT);
        std::vector<std::string> boxes;
        Runner r([&](QDialog* d) { return typeAndPress(d, QString::fromStdString(c.typed), boxes); });
        const bool shown = dlg.SHOW();
        const std::string got = dlg.FILENAME().str();
        const std::string what = std::string(c.save ? "save " : "open ") + c.typed + " -> " + got;
        for (const auto& b : r.boxes) boxes.push_back(b);
        std::string told;
        for (const auto& b : boxes) told += " [" + b + "]";
        if (c.typed == "  a.mcf") {
            // Either the name with its spaces, or a refusal; "a.mcf" only after the question.
            if (got == (dir / "a.mcf").string()) {
                EXPECT_FALSE(boxes.empty()) << what;
            }
            continue;
        }
        if (c.file.empty()) {
            EXPECT_FALSE(shown) << what;
            EXPECT_EQ(got, "") << what;
        } else {
            EXPECT_TRUE(shown) << what << told;
            EXPECT_EQ(std::filesystem::weakly_canonical(got), std::filesystem::weakly_canonical(c.file)) << what;
        }
    }
    qputenv("HOME", home);
}

// The name of a hidden file typed plainly into the open dialog opens it, as the same name framed
// in quotes does, though the folder's list does not show it.
TEST(TypedNames, AHiddenFileTypedPlainlyOpens) {
    const auto dir = mirvano_test::temp_dir("hidden42");
    touch(dir / ".hidden.mcf");
    OPENSAVEDIALOG dlg(nullptr, "", rt::Value(true));
    dlg.INITIALDIRECTORY(dir.string());
    dlg.DEFEXT("mcf");
    std::vector<std::string> boxes;
    Runner r([&](QDialog* d) { return typeAndPress(d, QStringLiteral(".hidden.mcf"), boxes); });
    EXPECT_TRUE(dlg.SHOW());
    EXPECT_EQ(dlg.FILENAME().str(), (dir / ".hidden.mcf").string());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Names typed plainly into the open dialog (list filtered to "*.mcf") of what its list does not
// show: a file there opens without a word, a hidden folder is entered (nothing given back), a
// missing name gives nothing back.
TEST(TypedNames, NamesTheListDoesNotShowTypedPlainly) {
    const auto dir = mirvano_test::temp_dir("unlisted42");
    std::filesystem::create_directory(dir / ".secret");
    for (const char* f : {".hidden.mcf", ".secret/in.mcf", "data.dbf", ".noext", "shown.mcf"}) touch(dir / f);
    struct Case {
        std::string typed;
        std::string file;  // given back; empty: nothing
    };
    const std::vector<Case> cases = {
        {".hidden.mcf", (dir / ".hidden.mcf").string()},
        {".secret/in.mcf", (dir / ".secret/in.mcf").string()},
        {"data.dbf", (dir / "data.dbf").string()},  // left out by the name filter
        {".noext", (dir / ".noext").string()},
        {"shown.mcf", (dir / "shown.mcf").string()},
        {".secret", ""},  // a folder: entered
        {".missing.mcf", ""},
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(true));
        dlg.INITIALDIRECTORY(dir.string());
        dlg.DEFEXT("mcf");
        dlg.SETFILTER({"*.mcf"}, {"Pictures"});
        std::vector<std::string> boxes;
        std::string folderAfter;
        Runner r([&](QDialog* d) {
            const intptr_t answer = typeAndPress(d, QString::fromStdString(c.typed), boxes);
            if (auto* f = qobject_cast<QFileDialog*>(d)) folderAfter = f->directory().absolutePath().toStdString();
            return answer;
        });
        const bool shown = dlg.SHOW();
        const std::string got = dlg.FILENAME().str();
        EXPECT_EQ(shown, !c.file.empty()) << c.typed << " -> " << got;
        EXPECT_EQ(got, c.file) << c.typed;
        if (!c.file.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.typed << ": " << boxes.front();
        }
        if (c.typed == ".secret") {
            EXPECT_EQ(folderAfter, (dir / ".secret").string());
        }
    }
}

// Lists typed into the multi-selection open dialog: each file named once, a hidden one and one
// in a subfolder included; one framed name is one file.
TEST(TypedNames, TypedListsInTheMultiSelectionDialog) {
    const auto dir = mirvano_test::temp_dir("list42");
    std::filesystem::create_directory(dir / "sub");
    for (const char* f : {"a.mcf", "b c.mcf", ".hidden.mcf", "sub/in.mcf"}) touch(dir / f);
    const std::string a = (dir / "a.mcf").string(), bc = (dir / "b c.mcf").string();
    const std::string h = (dir / ".hidden.mcf").string(), in = (dir / "sub/in.mcf").string();
    struct Case {
        std::string typed;
        std::vector<std::string> files;  // one: a string; none: nothing given back
    };
    const std::vector<Case> cases = {
        {"\"a.mcf\"", {a}},
        {"\"a.mcf\" \"b c.mcf\"", {a, bc}},
        {"\"a.mcf\" \"a.mcf\"", {a}},
        {"\"a.mcf\" \".hidden.mcf\"", {a, h}},
        {"\"a.mcf\" \"sub/in.mcf\"", {a, in}},
        {"\"a.mcf\"   \"b c.mcf\"  ", {a, bc}},
        {"\"a.mcf\" \"missing.mcf\"", {}},
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(true));
        dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
        dlg.INITIALDIRECTORY(dir.string());
        std::vector<std::string> boxes;
        Runner r([&](QDialog* d) { return typeAndPress(d, QString::fromStdString(c.typed), boxes); });
        const bool shown = dlg.SHOW();
        const rt::Value& v = dlg.FILENAME();
        std::vector<std::string> got;
        if (v.isArray())
            for (size_t i = 1; i <= v.len(); ++i) got.push_back(v.at(i).str());
        else if (!v.str().empty())
            got.push_back(v.str());
        EXPECT_EQ(shown, !c.files.empty()) << c.typed;
        EXPECT_EQ(got, c.files) << c.typed;
        if (c.files.size() == 1) {
            EXPECT_FALSE(v.isArray()) << c.typed;
        }
    }
}
