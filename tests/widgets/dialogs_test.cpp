// The file and font dialogs, scripted through the modal runner.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <vector>
#include <functional>
#include <string>

#include "as_the_user.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/window.h"
#include "test_env.h"
#include "widgets/dlgfontsel.h"
#include "widgets/fontstrings.h"
#include "widgets/opensavedialog.h"

using namespace widgets;

namespace {

// Installs a runner for the test's lifetime; the script gets the Qt dialog. A message box the
// dialog shows is noted and answered with `boxAnswer`.
struct Script {
    gui::ModalRunner previous;
    int calls = 0;
    std::vector<std::string> boxes;
    intptr_t boxAnswer = gui::BOXREPLYNO;
    explicit Script(std::function<intptr_t(QDialog*)> fn) {
        previous = gui::setModalRunner([this, fn](const gui::ModalRequest& r) -> intptr_t {
            if (!r.qtDialog) {
                boxes.push_back(r.text);
                return boxAnswer;
            }
            ++calls;
            return fn(r.qtDialog);
        });
    }
    ~Script() { gui::setModalRunner(previous); }
};

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

void typeNames(QFileDialog* d, const QString& text) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

}  // namespace

TEST(OpenSaveDialog, MultiSelectGivesFullPathsOneFileAStringCancelAnEmptyString) {
    const auto dir = mirvano_test::temp_dir("osd");
    touch(dir / "a.dbf");
    touch(dir / "b.dbf");
    struct Case {
        QString typed;
        bool accept;
        rt::Value expected;
    };
    const std::string a = (dir / "a.dbf").string(), b = (dir / "b.dbf").string();
    const Case cases[] = {
        {QStringLiteral("\"a.dbf\" \"b.dbf\""), true, rt::Value::array({rt::Value(a), rt::Value(b)})},
        {QStringLiteral("b.dbf"), true, rt::Value(b)},
        {QStringLiteral("a.dbf"), false, rt::Value(std::string())},
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
        dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
        dlg.INITIALDIRECTORY(dir.string());
        dlg.SETFILTER({"*.dbf", "*.*"}, {"dBase", "All"}, 1);
        Script s([&](QDialog* d) -> intptr_t {
            auto* fd = qobject_cast<QFileDialog*>(d);
            EXPECT_NE(fd, nullptr);
            EXPECT_TRUE(fd->testOption(QFileDialog::DontUseNativeDialog));
            typeNames(fd, c.typed);
            if (c.accept) return QDialog::Accepted;
            fd->selectNameFilter(fd->nameFilters().at(1));  // the user picked "All" and cancelled
            return QDialog::Rejected;
        });
        EXPECT_EQ(dlg.SHOW(), c.accept) << c.typed.toStdString();
        EXPECT_EQ(s.calls, 1);
        const rt::Value& got = dlg.FILENAME();
        ASSERT_EQ(got.type(), c.expected.type()) << c.typed.toStdString();
        if (got.isArray()) {
            ASSERT_EQ(got.len(), c.expected.len());
            for (size_t i = 1; i <= got.len(); ++i) EXPECT_EQ(got.at(i).str(), c.expected.at(i).str());
        } else {
            EXPECT_EQ(got.str(), c.expected.str());
        }
        if (!c.accept) {
            EXPECT_EQ(dlg.FILTERINDEX(), 2);
        }
    }
}

TEST(OpenSaveDialog, FiltersIgnoreLetterCase) {
    const auto dir = mirvano_test::temp_dir("osdcase");
    touch(dir / "DATA.DBF");
    touch(dir / "notes.txt");
    OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
    dlg.INITIALDIRECTORY(dir.string());
    dlg.SETFILTER({"*.dbf"}, {"dBase"});
    bool listed = false, otherHidden = false;
    Script s([&](QDialog* d) -> intptr_t {
        auto* fd = qobject_cast<QFileDialog*>(d);
        auto* model = fd->findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (!model) return 0;
        model->setNameFilterDisables(false);
        // The directory is read in the background; wait until it is there.
        QElapsedTimer t;
        t.start();
        const QModelIndex root = model->index(QString::fromStdString(dir.string()));
        while (model->rowCount(root) == 0 && t.elapsed() < 10000) QApplication::processEvents();
        const QModelIndex data = model->index(QString::fromStdString((dir / "DATA.DBF").string()));
        listed = data.isValid() && (model->flags(data) & Qt::ItemIsEnabled);
        otherHidden = !(model->flags(model->index(QString::fromStdString((dir / "notes.txt").string()))) &
                        Qt::ItemIsEnabled) ||
                      model->rowCount(root) == 1;
        return QDialog::Rejected;
    });
    dlg.SHOW();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(otherHidden);
}

TEST(OpenSaveDialog, HelpButtonCallsHelpAndKeepsTheDialogOpenLongNamesAreTakenWhole) {
    int helps = 0;
    auto previous = OPENSAVEDIALOG::setHelpHandler([&](OPENSAVEDIALOG&) { ++helps; });
    const std::string longName(5000, 'n');
    OPENSAVEDIALOG dlg(nullptr, longName + ".csv", rt::Value(false));
    dlg.SETSTYLE(OFN_SHOWHELP);
    EXPECT_TRUE(dlg.FLAGS() & OFN_HIDEREADONLY);  // a save dialog's default
    bool stillOpen = false;
    QString typed;
    Script s([&](QDialog* d) -> intptr_t {
        auto* box = d->findChild<QDialogButtonBox*>();
        EXPECT_NE(box, nullptr);
        if (!box) return 0;
        QPushButton* help = box->button(QDialogButtonBox::Help);
        EXPECT_NE(help, nullptr);
        if (help) help->click();
        stillOpen = !static_cast<QFileDialog*>(d)->result();
        typed = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        return QDialog::Rejected;
    });
    EXPECT_FALSE(dlg.SHOW());
    OPENSAVEDIALOG::setHelpHandler(previous);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(typed.size(), qsizetype(longName.size() + 4));
    EXPECT_EQ(dlg.FILENAME().str(), "");
}

TEST(OpenSaveDialog, FlagsAsTheDialogLeftThemAreKeptForTheNextShow) {
    const auto dir = mirvano_test::temp_dir("osdflags");
    OPENSAVEDIALOG dlg(nullptr, "*.csv", rt::Value(false));
    dlg.INITIALDIRECTORY(dir.string());
    dlg.DEFEXT("csv");
    const uint32_t given = dlg.FLAGS();
    EXPECT_FALSE(given & OFN_ENABLEHOOK);
    struct Case {
        QString typed;
        bool accept;
        bool otherExtension;
    };
    const Case cases[] = {
        {QStringLiteral("out.txt"), true, true},
        {QStringLiteral("plain"), true, false},  // the default extension is added
        {QStringLiteral("OUT.CSV"), true, false},
        {QStringLiteral("out.txt"), false, false},
    };
    for (const Case& c : cases) {
        Script s([&](QDialog* d) -> intptr_t {
            typeNames(static_cast<QFileDialog*>(d), c.typed);
            return c.accept ? QDialog::Accepted : QDialog::Rejected;
        });
        EXPECT_EQ(dlg.SHOW(), c.accept) << c.typed.toStdString();
        // The hook is always installed, and the flag word keeps it; the extension bit tells
        // whether the chosen name's extension differs from DEFEXT.
        EXPECT_EQ(dlg.FLAGS(), given | OFN_ENABLEHOOK | (c.otherExtension ? OFN_EXTENSIONDIFFERENT : 0u))
            << c.typed.toStdString();
    }
}

TEST(FontDialog, StartingValuesFromFaceStyleOrFontString) {
    struct Case {
        rt::Value font, style;
        std::string face;
        int height, weight;
        bool italic;
    };
    const Case cases[] = {
        {rt::Value(), rt::Value(), "Times New Roman", -13, 400, false},
        {rt::Value("Arial"), rt::Value(12), "Arial", -13, 700, true},
        {rt::Value("Arial"), rt::Value(11), "Arial", -13, 300, true},
        {rt::Value("Arial"), rt::Value(3), "Arial", -13, 400, false},
        {rt::Value("0600-016-000TCourier New "), rt::Value(12), "Courier New ", -16, 600, true},
        {rt::Value(std::string(40, 'F')), rt::Value(), std::string(31, 'F'), -13, 400, false},
    };
    for (const Case& c : cases) {
        DLGFONTSEL d(nullptr, c.font, c.style);
        EXPECT_EQ(d.startFace(), c.face);
        EXPECT_EQ(d.startHeight(), c.height) << c.face;
        EXPECT_EQ(d.startWeight(), c.weight) << c.face;
        EXPECT_EQ(d.startItalic(), c.italic) << c.face;
        EXPECT_FALSE(d.FONT().has_value());
        EXPECT_EQ(d.FONTTOSTRING(), "");
    }
}

TEST(FontDialog, ChosenFontIsClampedAndRoundTripsThroughItsFontString) {
    // The user picks another family, a size beyond the largest and another style.
    DLGFONTSEL d(nullptr, rt::Value("0400-013-000FLiberation Mono"));
    d.TRUETYPEFONTS();
    d.FIXEDPITCHFONTS();
    Script s([&](QDialog* dlg) -> intptr_t {
        auto* fd = qobject_cast<QFontDialog*>(dlg);
        EXPECT_NE(fd, nullptr);
        EXPECT_TRUE(fd->testOption(QFontDialog::DontUseNativeDialog));
        EXPECT_TRUE(fd->testOption(QFontDialog::MonospacedFonts));
        EXPECT_EQ(fd->currentFont().pointSize(), 10);
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPointSize(40);  // beyond the 22 points the dialog allows
        f.setBold(true);
        f.setItalic(true);
        fd->setCurrentFont(f);
        return QDialog::Accepted;
    });
    ASSERT_TRUE(d.SHOW());
    EXPECT_EQ(d.HEIGHT(), -29);  // 22 points at 96 dpi
    EXPECT_EQ(d.WEIGHT(), 700);
    EXPECT_TRUE(d.ITALIC());
    EXPECT_EQ(d.FONTNAME(), "DejaVu Sans Mono");
    const std::string s1 = d.FONTTOSTRING();
    EXPECT_EQ(s1, "0700-0290000TDejaVu Sans Mono");
    const gui::FONT back = STRINGTOFONT(s1);
    const std::optional<gui::FONT> chosen = d.FONT();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(back.HEIGHT2(), chosen->HEIGHT2());
    EXPECT_EQ(back.BOLD(), chosen->BOLD());
    EXPECT_EQ(back.ITALIC(), chosen->ITALIC());
    EXPECT_EQ(back.FONTFACENAME(), chosen->FONTFACENAME());
    EXPECT_EQ(FONTTOSTRING(back), s1);

    // A second dialog cancelled: nothing chosen.
    DLGFONTSEL again(nullptr, rt::Value(s1));
    Script cancel([](QDialog*) -> intptr_t { return QDialog::Rejected; });
    EXPECT_FALSE(again.SHOW());
    EXPECT_EQ(again.FONTNAME(), "");
    EXPECT_FALSE(again.FONT().has_value());
}

namespace {

// The size edit is the dialog's one line edit that checks what is typed.
QLineEdit* sizeEditOf(QDialog* d) {
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
        if (e->validator()) return e;
    return nullptr;
}

// The form's narrowing: scalable fonts, fixed-pitch ones for the fixed font.
void narrowAsTheFormDoes(DLGFONTSEL& d, bool fixed) {
    d.TRUETYPEFONTS();
    if (fixed)
        d.FIXEDPITCHFONTS();
    else
        d.VARIABLEPITCHFONTS();
}

// The sizes the dialog's size list shows (its rows that are not hidden).
QStringList offeredSizes(QDialog* d) {
    for (QListView* v : d->findChildren<QListView*>()) {
        QStringList shown;
        bool numbers = v->model() && v->model()->rowCount() > 0;
        for (int r = 0; numbers && r < v->model()->rowCount(); ++r) {
            const QString text = v->model()->index(r, 0).data().toString();
            bool ok = false;
            text.toInt(&ok);
            numbers = ok;
            if (ok && !v->isRowHidden(r)) shown << text;
        }
        if (numbers) return shown;
    }
    return {};
}

}  // namespace

TEST(FontDialog, AcceptedUnchangedItGivesBackTheFontStringItStartedFrom) {
    struct Case {
        const char* start;
        bool fixed;
    };
    const Case cases[] = {
        {"0400-0130000FDejaVu Sans Mono", true},
        {"0700-0160000TDejaVu Sans Mono", true},
        {"0400-0130000TDejaVu Sans Mono", true},
        {"0700-0130000FLiberation Mono", true},
        {"0400-0130000FLiberation Sans", false},
        {"0400-0150000TLiberation Serif", false},
        {"0700-0200000TDejaVu Serif", false},
    };
    for (const Case& c : cases) {
        DLGFONTSEL d(nullptr, rt::Value(c.start));
        narrowAsTheFormDoes(d, c.fixed);
        Script s([](QDialog* dlg) -> intptr_t {
            showAsTheUserSeesIt(dlg);
            // The user presses Enter on the dialog as it came up.
            QTest::keyClick(dlg, Qt::Key_Return);
            return dlg->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        });
        ASSERT_TRUE(d.SHOW()) << c.start;
        EXPECT_EQ(d.FONTTOSTRING(), c.start);
    }
}

TEST(FontDialog, OffersOnlySizesFromFourToTwentyTwoPoints) {
    DLGFONTSEL d(nullptr, rt::Value("0400-0130000FDejaVu Sans"));
    d.TRUETYPEFONTS();
    d.VARIABLEPITCHFONTS();
    QStringList sizes;
    QString typed;
    Script s([&](QDialog* dlg) -> intptr_t {
        showAsTheUserSeesIt(dlg);
        sizes = offeredSizes(dlg);
        QLineEdit* edit = sizeEditOf(dlg);
        EXPECT_NE(edit, nullptr);
        if (!edit) return QDialog::Rejected;
        QCoreApplication::processEvents();  // as the dialog's own event loop does before anyone sees it
        sizes = offeredSizes(dlg);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("40"));  // the 0 is refused: 40 points are not offered
        typed = edit->text();
        QTest::keyClicks(edit, QStringLiteral("\b18"));
        return QDialog::Accepted;
    });
    ASSERT_TRUE(d.SHOW());
    ASSERT_FALSE(sizes.isEmpty());
    for (const QString& size : sizes) {
        EXPECT_GE(size.toInt(), DLGFONTSEL::kMinPoints) << size.toStdString();
        EXPECT_LE(size.toInt(), DLGFONTSEL::kMaxPoints) << size.toStdString();
    }
    EXPECT_TRUE(sizes.contains(QStringLiteral("22")));
    ASSERT_GE(sizes.size(), 2);
    EXPECT_EQ(sizes.at(0), QStringLiteral("4"));
    EXPECT_EQ(sizes.at(1), QStringLiteral("5"));
    EXPECT_EQ(typed, QStringLiteral("4"));
    EXPECT_EQ(d.HEIGHT(), -24);  // 18 points
}

TEST(FontDialog, AMissingFaceStartsOnAFontOfTheAskedPitch) {
    // The application's own font is fixed-pitch, so a dialog that falls back to it for a
    // face this machine lacks would start a proportional choice on a fixed-pitch font.
    const QFont appFont = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    struct Case {
        const char* start;
        bool fixed;
    };
    for (const Case& c : {Case{"0400-0130000FLucida Sans Unicode", false}, Case{"0400-0130000FCourier New", true}}) {
        DLGFONTSEL d(nullptr, rt::Value(c.start));
        narrowAsTheFormDoes(d, c.fixed);
        QString family;
        Script s([&](QDialog* dlg) -> intptr_t {
            family = static_cast<QFontDialog*>(dlg)->currentFont().family();
            return QDialog::Accepted;
        });
        ASSERT_TRUE(d.SHOW());
        EXPECT_EQ(QFontDatabase::isFixedPitch(family), c.fixed) << c.start << " -> " << family.toStdString();
        // Accepted as it came up, the face the machine lacks is kept, not the stand-in shown.
        EXPECT_EQ(d.FONTTOSTRING(), c.start);
    }
    QApplication::setFont(appFont);
}

TEST(FontDialog, AcceptedUnchangedGivesBackItsStartWhateverFontsTheMachineHas) {
    // Faces this machine lacks, heights that are no whole point size, a cell height, a weight
    // no style has, a face the font database tells apart by its foundry.
    const char* const starts[] = {
        "0400-0140000FCourier New", "0400-0100000FCourier New", "040000160000FCourier New",
        "0700-0140000TArial",       "0600-0130000FDejaVu Sans", "0400-0150000FC059",
        "0400-0130000FNimbus Mono PS", "0300-0110000TTimes New Roman",
    };
    for (const char* start : starts) {
        for (const bool fixed : {false, true}) {
            DLGFONTSEL d(nullptr, rt::Value(start));
            narrowAsTheFormDoes(d, fixed);
            bool shownItalic = false;
            Script s([&](QDialog* dlg) -> intptr_t {
                showAsTheUserSeesIt(dlg);
                shownItalic = static_cast<QFontDialog*>(dlg)->currentFont().italic();
                QTest::keyClick(dlg, Qt::Key_Return);
                return dlg->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
            });
            ASSERT_TRUE(d.SHOW()) << start;
            EXPECT_EQ(d.FONTTOSTRING(), start) << (fixed ? "fixed" : "variable");
            EXPECT_EQ(shownItalic, start[12] == 'T') << start << (fixed ? " fixed" : " variable");
        }
    }
}

TEST(FontDialog, AChangedPartIsTakenAndTheOthersKept) {
    DLGFONTSEL d(nullptr, rt::Value("0400-0140000FCourier New"));
    narrowAsTheFormDoes(d, true);
    Script s([&](QDialog* dlg) -> intptr_t {
        showAsTheUserSeesIt(dlg);
        QCoreApplication::processEvents();
        QLineEdit* edit = sizeEditOf(dlg);
        EXPECT_NE(edit, nullptr);
        if (!edit) return QDialog::Rejected;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12"));
        return QDialog::Accepted;
    });
    ASSERT_TRUE(d.SHOW());
    EXPECT_EQ(d.FONTTOSTRING(), "0400-0160000FCourier New");  // 12 points, the rest as it started
}

TEST(OpenSaveDialog, ASelectionOfNamesHoldingQuotesIsConfirmedAsSelected) {
    const auto dir = mirvano_test::temp_dir("osdquote");
    const std::string names[] = {"a.dbf", "say \"hi\".dbf", "\"quoted\".dbf", "b.dbf", "b.dbf\" \"c.dbf", "c.dbf"};
    for (const std::string& n : names) touch(dir / n);
    struct Case {
        std::vector<std::string> picked;
        bool typed;  // written into the name box as the dialog writes a selection there
    };
    const Case cases[] = {
        {{"a.dbf", "say \"hi\".dbf"}, false},
        {{"\"quoted\".dbf", "b.dbf", "say \"hi\".dbf"}, false},
        {{"say \"hi\".dbf"}, false},
        // The dialog writes "a.dbf" "b.dbf" "c.dbf" for this selection, as for the next.
        {{"a.dbf", "b.dbf\" \"c.dbf"}, false},
        {{"a.dbf", "b.dbf", "c.dbf"}, true},
        {{"a.dbf", "say \"hi\".dbf"}, true},
        {{"\"quoted\".dbf", "b.dbf"}, true},
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
        dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
        dlg.INITIALDIRECTORY(dir.string());
        bool openEnabled = false;
        Script s([&](QDialog* d) -> intptr_t {
            showAsTheUserSeesIt(d);
            auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
            EXPECT_NE(view, nullptr);
            if (!view) return QDialog::Rejected;
            // The user clicks the files with Ctrl held, once the folder is listed: the dialog
            // writes their names into the name box.
            QElapsedTimer waited;
            waited.start();
            while (view->model()->rowCount(view->rootIndex()) < int(std::size(names)) && waited.elapsed() < 10000)
                QCoreApplication::processEvents();
            if (c.typed) {
                QStringList quoted;
                for (const std::string& name : c.picked) quoted << QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                edit->setFocus();
                QTest::keyClicks(edit, quoted.join(QLatin1Char(' ')));
            }
            // The view of the folder the dialog shows, the list or the details (one selection).
            QAbstractItemView* shown = view->isVisible() ? static_cast<QAbstractItemView*>(view)
                                                         : d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            EXPECT_TRUE(shown && shown->isVisible());
            if (!shown) return QDialog::Rejected;
            for (const std::string& name : c.typed ? std::vector<std::string>{} : c.picked) {
                const QModelIndexList found = shown->model()->match(shown->model()->index(0, 0, shown->rootIndex()),
                                                                    Qt::DisplayRole, QString::fromStdString(name), 1,
                                                                    Qt::MatchExactly);
                EXPECT_EQ(found.size(), 1) << name;
                if (found.isEmpty()) return QDialog::Rejected;
                shown->scrollTo(found.front());
                clickAsTheUser(shown->viewport(), shown->visualRect(found.front()).center(), Qt::ControlModifier);
            }
            auto* open = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            openEnabled = open && open->isEnabled();
            if (open) QTest::mouseClick(open, Qt::LeftButton);
            return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        });
        EXPECT_TRUE(dlg.SHOW()) << c.picked.size() << " picked";
        EXPECT_TRUE(openEnabled);
        std::vector<std::string> got;
        const rt::Value& v = dlg.FILENAME();
        if (v.isArray())
            for (size_t i = 1; i <= v.len(); ++i) got.push_back(v.at(i).str());
        else if (v.isString() && !v.str().empty())
            got.push_back(v.str());
        std::vector<std::string> expected;
        for (const std::string& n : c.picked) expected.push_back((dir / n).string());
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

// A name that holds double quotes, typed into the name box as the user sees it in the folder,
// is confirmed and given back whole, with one file or several allowed.
TEST(OpenSaveDialog, ATypedNameHoldingQuotesIsConfirmed) {
    const auto dir = mirvano_test::temp_dir("osdtyped");
    const std::string names[] = {"say \"hi\".dbf", "\"quoted\".dbf", "\"\".dbf", "a\".dbf"};
    for (const std::string& n : names) touch(dir / n);
    for (const bool multi : {true, false}) {
        for (const std::string& name : names) {
            OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
            if (multi) dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
            dlg.INITIALDIRECTORY(dir.string());
            bool openEnabled = false;
            Script s([&](QDialog* d) -> intptr_t {
                showAsTheUserSeesIt(d);
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                EXPECT_NE(edit, nullptr);
                if (!edit) return QDialog::Rejected;
                edit->setFocus();
                QTest::keyClicks(edit, QString::fromStdString(name));
                auto* open = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
                openEnabled = open && open->isEnabled();
                if (open) QTest::mouseClick(open, Qt::LeftButton);
                return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
            });
            EXPECT_TRUE(dlg.SHOW()) << name << (multi ? ", several allowed" : ", one allowed");
            EXPECT_TRUE(openEnabled) << name << (multi ? ", several allowed" : ", one allowed");
            const rt::Value& v = dlg.FILENAME();
            const std::string got = v.isArray() && v.len() == 1 ? v.at(1).str() : v.isString() ? v.str() : "";
            EXPECT_EQ(got, (dir / name).string()) << (multi ? "several allowed" : "one allowed");
        }
    }
}

// The user picks another family and leaves the style alone: the font keeps its weight and
// slant, also where the new family names its styles differently (DejaVu's regular style is
// "Book", Liberation's "Regular").
TEST(FontDialog, AnotherFamilyKeepsTheWeightAndSlant) {
    struct Case {
        const char* start;
        bool fixed;
        const char* family;
        const char* want;
    };
    const Case cases[] = {
        {"0400-0130000FDejaVu Sans Mono", true, "Liberation Mono", "0400-0130000FLiberation Mono"},
        {"0400-0130000TDejaVu Sans Mono", true, "Liberation Mono", "0400-0130000TLiberation Mono"},
        {"0700-0130000FDejaVu Sans Mono", true, "Liberation Mono", "0700-0130000FLiberation Mono"},
        {"0400-0160000FDejaVu Sans", false, "Liberation Serif", "0400-0160000FLiberation Serif"},
        {"0400-0130000FLiberation Sans", false, "DejaVu Sans", "0400-0130000FDejaVu Sans"},
    };
    for (const Case& c : cases) {
        DLGFONTSEL d(nullptr, rt::Value(c.start));
        narrowAsTheFormDoes(d, c.fixed);
        Script s([&](QDialog* dlg) -> intptr_t {
            showAsTheUserSeesIt(dlg);
            // The family list is the dialog's first list; the user clicks the family.
            QListView* families = dlg->findChildren<QListView*>().value(0);
            EXPECT_NE(families, nullptr);
            if (!families) return QDialog::Rejected;
            const QModelIndexList found = families->model()->match(families->model()->index(0, 0), Qt::DisplayRole,
                                                                   QString::fromLatin1(c.family), 1, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << c.family;
            if (found.isEmpty()) return QDialog::Rejected;
            families->scrollTo(found.front());
            QTest::mouseClick(families->viewport(), Qt::LeftButton, Qt::NoModifier,
                              families->visualRect(found.front()).center());
            QCoreApplication::processEvents();
            QTest::keyClick(dlg, Qt::Key_Return);
            return dlg->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        });
        ASSERT_TRUE(d.SHOW()) << c.start;
        EXPECT_EQ(d.FONTTOSTRING(), c.want) << c.start;
    }
}

// A face the machine lacks: the dialog opens on the style the font string says (not on the
// first style of the family it shows instead, an oblique one), and the style the user picks
// there is the style given back.
TEST(FontDialog, AMissingFaceOpensOnTheStyleOfItsStringAndGivesBackThePickedStyle) {
    struct Case {
        const char* start;
        bool fixed;
    };
    const Case cases[] = {
        {"0400-0130000FArial", true},           {"0400-0130000FMS Sans Serif", true},
        {"0400-0130000TLucida Sans Unicode", false}, {"0700-0130000FLucida Sans Unicode", false},
        {"0400-0130000TVerdana", true},         {"0700-0130000TTahoma", false},
    };
    for (const Case& c : cases) {
        const bool italic = c.start[12] == 'T';
        DLGFONTSEL d(nullptr, rt::Value(c.start));
        narrowAsTheFormDoes(d, c.fixed);
        QFont shown;
        Script s([&](QDialog* dlg) -> intptr_t {
            showAsTheUserSeesIt(dlg);
            shown = static_cast<QFontDialog*>(dlg)->currentFont();
            // The user clicks the style of the other slant and the same weight.
            const QStringList styles = QFontDatabase::styles(shown.family());
            QString other;
            for (const QString& style : styles) {
                const QFont f = QFontDatabase::font(shown.family(), style, 10);
                if (f.italic() != italic && f.weight() == shown.weight() && (other.isEmpty() || style.size() < other.size()))
                    other = style;
            }
            EXPECT_FALSE(other.isEmpty()) << shown.family().toStdString();
            QListView* list = nullptr;
            for (QListView* v : dlg->findChildren<QListView*>()) {
                QStringList rows;
                for (int r = 0; v->model() && r < v->model()->rowCount(); ++r) rows << v->model()->index(r, 0).data().toString();
                if (rows == styles) list = v;
            }
            EXPECT_NE(list, nullptr);
            if (!list || other.isEmpty()) return QDialog::Rejected;
            const QModelIndex row = list->model()->index(int(styles.indexOf(other)), 0);
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row).center());
            QTest::keyClick(dlg, Qt::Key_Return);
            return dlg->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        });
        ASSERT_TRUE(d.SHOW()) << c.start;
        EXPECT_EQ(shown.italic(), italic) << c.start << " opened on " << shown.family().toStdString() << " "
                                          << shown.styleName().toStdString();
        EXPECT_EQ(shown.bold(), std::string(c.start).substr(0, 4) == "0700") << c.start;
        std::string want = c.start;
        want[12] = italic ? 'F' : 'T';
        EXPECT_EQ(d.FONTTOSTRING(), want) << "opened on " << shown.family().toStdString() << " "
                                          << shown.styleName().toStdString();
    }
}

namespace {

// The user types `typed` into the name box of the shown dialog and presses its Open or Save
// button; a dialog still open after that (the name refused) is cancelled.
intptr_t typeAndConfirm(QDialog* d, const QString& typed) {
    showAsTheUserSeesIt(d);
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* box = d->findChild<QDialogButtonBox*>();
    EXPECT_TRUE(edit && box);
    if (!edit || !box) return QDialog::Rejected;
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QPushButton* button = box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save)
                                                               : box->button(QDialogButtonBox::Open);
    EXPECT_TRUE(button && button->isEnabled()) << typed.toStdString();
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

}  // namespace

// What is typed into the name box is a list of names only where every name is framed in double
// quotes; any other text is the one file it names (a double quote is allowed in a name), and
// a name the dialog cannot give back is refused with a message, never turned into another file.
TEST(OpenSaveDialog, ATypedTextIsAListOnlyInTheListFormElseTheOneFileItNames) {
    const auto dir = mirvano_test::temp_dir("osdsave");
    std::filesystem::create_directory(dir / "home");
    for (const char* existing : {"y.mcf", "r.dbf", "old\"one.mcf", "a.mcf", "b.mcf", "home/in.mcf"}) touch(dir / existing);
    // "~" is the user's home folder, as in a name without quotes.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString((dir / "home").string()));
    const std::string framedLong = "\"" + std::string(300, 'n') + "\"";  // longer than a name can be
    struct Case {
        bool save;
        const char* typed;
        const char* file;  // given back, in the folder; none: refused, the dialog stays open
        const char* box;   // a message box's text holds this; none: no box
    };
    const Case cases[] = {
        {true, "x\"y.mcf", "x\"y.mcf", nullptr},
        {true, "q\"r.dbf", "q\"r.dbf", nullptr},
        {true, "\"framed.mcf\"", "framed.mcf", nullptr},
        {true, "say \"hi\"", "say \"hi\".mcf", nullptr},  // the default extension added
        {true, "old\"one.mcf", "old\"one.mcf", "old\"one.mcf already exists"},
        {true, "\"a.mcf\" \"b.mcf\"", nullptr, "cannot be used"},
        {false, "x\"y.mcf", nullptr, "x\"y.mcf\nFile not found"},
        {false, "\"y.mcf\" \"x.mcf\"", nullptr, "x.mcf\nFile not found"},
        {false, "\"a.mcf\" \"b.mcf\"", nullptr, "cannot be used"},  // one file allowed
        {false, "old\"one.mcf", "old\"one.mcf", nullptr},
        {true, "~/x\"y.mcf", "home/x\"y.mcf", nullptr},
        {false, "\"~/in.mcf\"", "home/in.mcf", nullptr},
        {true, "nodir/new.mcf", nullptr, "Directory not found"},  // as it is with quotes
        {true, "\"nodir/new.mcf\"", nullptr, "Directory not found"},
        {true, "\"nodir/\"", nullptr, "nodir\nDirectory not found"},  // a folder's name, not nodir.mcf
        {true, "a.mcf/", nullptr, "a.mcf\nDirectory not found"},
        {true, framedLong.c_str(), nullptr, "cannot be used"},  // not that name with its quotes
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(!c.save));
        dlg.INITIALDIRECTORY(dir.string());
        dlg.DEFEXT("mcf");
        if (c.save) dlg.SETSTYLE(OFN_OVERWRITEPROMPT);
        Script s([&](QDialog* d) -> intptr_t {
            // A box Qt's dialog shows on its own, past the modal runner, is noted and answered
            // with Yes too.
            QTimer qtBoxes;
            QObject::connect(&qtBoxes, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        s.boxes.push_back(box->text().toStdString());
                        box->done(QMessageBox::Yes);
                    }
            });
            qtBoxes.start(20);
            return typeAndConfirm(d, QString::fromUtf8(c.typed));
        });
        s.boxAnswer = gui::BOXREPLYYES;
        const std::string what = std::string(c.save ? "save " : "open ") + c.typed;
        EXPECT_EQ(dlg.SHOW(), c.file != nullptr) << what;
        EXPECT_EQ(dlg.FILENAME().str(), c.file ? (dir / c.file).string() : std::string()) << what;
        ASSERT_EQ(s.boxes.size(), c.box ? 1u : 0u) << what;
        if (c.box) {
            EXPECT_NE(s.boxes.front().find(c.box), std::string::npos) << what << ": " << s.boxes.front();
        }
    }
    qputenv("HOME", home);
}

// Many names pasted into the name box at once are selected in the list in one step (not one
// at a time, each reading the whole text again), and confirmed, each file once.
TEST(OpenSaveDialog, PastedNamesAreSelectedAtOnceAndEachComesBackOnce) {
    constexpr int kFiles = 300;
    const auto dir = mirvano_test::temp_dir("osdpaste");
    QStringList names;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(1000 + i) + (i % 7 == 0 ? " \"q\"" : "") + ".dbf";
        touch(dir / name);
        names << QString::fromStdString(name);
    }
    QStringList pasted;
    for (const QString& name : names) pasted << QLatin1Char('"') + name + QLatin1Char('"');
    pasted << pasted.at(5) << pasted.at(0);  // named twice
    OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
    dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
    dlg.INITIALDIRECTORY(dir.string());
    int selectionChanges = -1;
    qsizetype selected = 0;
    Script s([&](QDialog* d) -> intptr_t {
        showAsTheUserSeesIt(d);
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(view && edit);
        if (!view || !edit) return QDialog::Rejected;
        QElapsedTimer waited;
        waited.start();
        while (view->model()->rowCount(view->rootIndex()) < kFiles && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        selectionChanges = 0;
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, d, [&] { ++selectionChanges; });
        QGuiApplication::clipboard()->setText(pasted.join(QLatin1Char(' ')));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), pasted.join(QLatin1Char(' ')));
        selected = view->selectionModel()->selectedRows().size();
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open), Qt::LeftButton);
        return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    });
    ASSERT_TRUE(dlg.SHOW());
    EXPECT_LE(selectionChanges, 1);
    EXPECT_EQ(selected, kFiles);
    const rt::Value& v = dlg.FILENAME();
    ASSERT_TRUE(v.isArray());
    ASSERT_EQ(v.len(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(v.at(size_t(i) + 1).str(), (dir / names.at(i).toStdString()).string());
}

namespace {

// Runs `script` on the dialog inside its SHOW, shown as the program shows it: no modal runner,
// so the boxes the dialog asks and tells with are Qt's own, on the screen.
bool showAsTheProgramDoes(OPENSAVEDIALOG& dlg, const std::function<void(QFileDialog*)>& script) {
    QTimer::singleShot(0, [&] {
        showAsTheUserSeesIt(dlg.qtDialog());
        script(dlg.qtDialog());
    });
    return dlg.SHOW();
}

// What a message box showed, and where.
struct Box {
    QString text;
    QRect frame, screen;
};

// Once a message box comes up over `dialog` and is active, notes it in `seen` and answers it
// with `answer`, as the user does.
void answerTheNextBox(QDialog* dialog, std::vector<Box>& seen, const std::function<void(QMessageBox*)>& answer) {
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        seen.push_back({box->text(), box->frameGeometry(), box->screen()->geometry()});
        answer(box);
        poll->deleteLater();
    });
    poll->start(10);
}

QPushButton* confirmButton(QDialog* d) {
    auto* box = d->findChild<QDialogButtonBox*>();
    QPushButton* save = box ? box->button(QDialogButtonBox::Save) : nullptr;
    return save ? save : box ? box->button(QDialogButtonBox::Open) : nullptr;
}

}  // namespace

// The question whether to replace a file: Return answers No, whether the name was typed plainly
// (Qt asks), framed in quotes or selected in the list (the dialog asks); Yes replaces the file
// the question named.
TEST(OpenSaveDialog, ReturnInTheReplaceQuestionAnswersNo) {
    const auto dir = mirvano_test::temp_dir("osdreplace");
    for (const char* existing : {"old.mcf", "\"x.mcf\""}) touch(dir / existing);
    struct Case {
        const char* typed;     // none: the file is clicked in the list
        const char* file;      // in the folder
    };
    const Case cases[] = {{"old.mcf", "old.mcf"}, {"\"old.mcf\"", "old.mcf"}, {nullptr, "\"x.mcf\""}};
    for (const Case& c : cases) {
        const std::string what = c.typed ? c.typed : std::string("selected ") + c.file;
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(false));
        dlg.INITIALDIRECTORY(dir.string());
        dlg.DEFEXT("mcf");
        dlg.SETSTYLE(OFN_OVERWRITEPROMPT);
        std::vector<Box> boxes;
        bool openAfterReturn = false;
        const bool chosen = showAsTheProgramDoes(dlg, [&](QFileDialog* d) {
            if (c.typed) {
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                edit->setFocus();
                QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            } else {
                QAbstractItemView* shown = nullptr;
                for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>())
                    if (v->isVisible() && (v->objectName() == QLatin1String("listView") || v->objectName() == QLatin1String("treeView")))
                        shown = v;
                ASSERT_NE(shown, nullptr);
                QModelIndexList found;
                QElapsedTimer waited;
                waited.start();
                while (found.isEmpty() && waited.elapsed() < 10000) {
                    QCoreApplication::processEvents();
                    found = shown->model()->match(shown->model()->index(0, 0, shown->rootIndex()), Qt::DisplayRole,
                                                  QString::fromUtf8(c.file), 1, Qt::MatchExactly);
                }
                ASSERT_EQ(found.size(), 1);
                clickAsTheUser(shown->viewport(), shown->visualRect(found.front()).center());
            }
            answerTheNextBox(d, boxes, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
            QTest::mouseClick(confirmButton(d), Qt::LeftButton);
            openAfterReturn = d->isVisible();
            if (!openAfterReturn) return;
            answerTheNextBox(d, boxes, [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
            QTest::mouseClick(confirmButton(d), Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        EXPECT_TRUE(openAfterReturn) << what;
        ASSERT_EQ(boxes.size(), 2u) << what;
        for (const Box& box : boxes)
            EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.file) + QStringLiteral(" already exists")))
                << what << ": " << box.text.toStdString();
        EXPECT_TRUE(chosen) << what;
        EXPECT_EQ(dlg.FILENAME().str(), (dir / c.file).string()) << what;
    }
}

// A text refused with a message is quoted by its first 200 characters, as the user sees them
// in the name box, and an ellipsis, so the box, answered with Return, lies within the screen: a
// pasted list of 2,000 names whose last quote is missing, for opening and for saving, one name
// of 600 letters, a pasted column of 1,000 short lines (its line breaks quoted as the blanks the
// name box shows), and texts of letters with an accent and of flags (never cut in two).
TEST(OpenSaveDialog, ARefusedLongTextIsQuotedByItsStartInABoxOnTheScreen) {
    const auto dir = mirvano_test::temp_dir("osdlong");
    QStringList names;
    for (int i = 0; i < 2000; ++i) names << QStringLiteral("\"name%1.dbf\"").arg(10000 + i);
    QString list = names.join(QLatin1Char(' '));
    list.chop(1);
    const QString word = QLatin1Char('"') + QString(600, QLatin1Char('n'));
    const QString quote = QStringLiteral("\"");
    const QString accented = QStringLiteral("e\u0301"), flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    struct Case {
        bool save;
        QString pasted;
        QString quoted;  // the start the box quotes; none: the first 200 characters pasted
    };
    const Case cases[] = {
        {false, list, {}},
        {true, list, {}},
        {true, word, {}},
        {false, quote + QStringLiteral("7\n").repeated(1000), quote + QStringLiteral("7 ").repeated(99) + QLatin1Char('7')},
        {false, quote + accented.repeated(300), quote + accented.repeated(199)},
        {true, quote + flag.repeated(300), quote + flag.repeated(199)},
    };
    for (const Case& c : cases) {
        OPENSAVEDIALOG dlg(nullptr, "", rt::Value(!c.save));
        if (!c.save) dlg.SETSTYLE(OFN_ALLOWMULTISELECT);
        dlg.INITIALDIRECTORY(dir.string());
        std::vector<Box> boxes;
        bool stillOpen = false;
        EXPECT_FALSE(showAsTheProgramDoes(dlg, [&](QFileDialog* d) {
            QGuiApplication::clipboard()->setText(c.pasted);
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            answerTheNextBox(d, boxes, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
            QTest::mouseClick(confirmButton(d), Qt::LeftButton);
            stillOpen = d->isVisible();
            d->reject();
        }));
        const std::string what = std::string(c.save ? "save " : "open ") + c.pasted.left(20).toStdString();
        EXPECT_TRUE(stillOpen) << what;
        ASSERT_EQ(boxes.size(), 1u) << what;
        const Box& box = boxes.front();
        const QString start = (c.quoted.isEmpty() ? c.pasted.left(200) : c.quoted) + QChar(0x2026);
        const QString shown = box.text.contains(start) ? start : start.toHtmlEscaped();
        EXPECT_TRUE(box.text.contains(shown)) << what;
        EXPECT_LT(box.text.size() - shown.size(), 150) << what;  // the message's own words, no more
        EXPECT_TRUE(box.screen.contains(box.frame)) << what << ": a box at " << box.frame.x() << "," << box.frame.y()
                                                     << " of " << box.frame.width() << " x " << box.frame.height();
    }
}

// A window the program deletes while a file dialog, a font dialog or a message box it owns is
// up (a timer of the program's): the dialog goes with its owner, and its SHOW returns as after
// a cancel, touching nothing of the dialog that went.
TEST(OpenSaveDialog, AnOwnerDeletedWhileTheDialogIsUpTakesItAlong) {
    const std::vector<std::pair<const char*, std::function<bool(gui::WINDOW*)>>> dialogs = {
        {"an open dialog", [](gui::WINDOW* owner) {
             widgets::OPENSAVEDIALOG d(owner, "*.dbf");
             return !d.SHOW() && d.FILENAME().isString() && d.FILENAME().str().empty();
         }},
        {"a save dialog", [](gui::WINDOW* owner) {
             widgets::OPENSAVEDIALOG d(owner, "out.csv", rt::Value(false));
             return !d.SHOW() && d.FILENAME().isString() && d.FILENAME().str().empty();
         }},
        {"a font dialog", [](gui::WINDOW* owner) {
             widgets::DLGFONTSEL d(owner);
             return !d.SHOW() && !d.FONT();
         }},
        {"a message box", [](gui::WINDOW* owner) {
             return gui::TEXTBOX(owner, "Caption", "Text", gui::BOXOKCANCEL).SHOW() == gui::BOXREPLYCANCEL;
         }},
    };
    for (const auto& [what, show] : dialogs) {
        SCOPED_TRACE(what);
        gui::TOPAPPWINDOW top;
        top.SHOW();
        auto* owner = new gui::CHILDAPPWINDOW(&top);
        owner->SHOW();
        QTimer::singleShot(0, [&owner] { delete std::exchange(owner, nullptr); });
        // Should the dialog stay up, the user closes it.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* up = QApplication::activeModalWidget()) up->close();
        });
        closer.start(2000);
        EXPECT_TRUE(show(owner));
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        delete owner;
    }
}
