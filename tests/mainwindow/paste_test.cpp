// A filter pasted into the form's record filter box, as a user pastes a line copied from an
// editor: on an X display from the clipboard another program holds, with the keys and the
// middle button pressed through the X server (ctest's FormPasteOnAnXDisplay), elsewhere from
// the toolkit's own clipboard with the toolkit's key presses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/dtamirvano.h"
#include "mainwindow_fixture.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "ui/globals.h"
#include "widgets/statusbar2.h"
#include "x_input.h"

extern char** environ;

namespace {

const char* const kHolderVariable = "MIRVANO_TEST_CLIPBOARD";

// The clipboard (and the selection, where the system has one) holding `text`: on an X display
// held by another process, as an editor holds what was copied in it, so that a paste reads it
// through the X server; elsewhere this process's own.
class HeldClipboard {
public:
    explicit HeldClipboard(const QString& text) {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QGuiApplication::clipboard()->setText(text);
            return;
        }
        // Everything the child needs is made before the fork: it only execs.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) variables.emplace_back(*e);
        variables.push_back(std::string(kHolderVariable) + "=" + text.toStdString());
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=FormPaste.DISABLED_HoldsTheClipboard",
                    disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve("/proc/self/exe", argv, envp.data());
            ::_exit(127);
        }
    }
    ~HeldClipboard() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

private:
    pid_t pid_ = -1;
};

// The form on its shell, in English, its record filter switched on.
struct ShownForm : mirvano_test::MainWindow {
    ShownForm() {
        form->ODCCHECKDATENSATZ->CHECKED(true);
        form->EINAUSBLENDEN();
        QApplication::processEvents();
    }
};

}  // namespace

// Runs only in the process HeldClipboard starts: holds the text it is given on the clipboard
// and the selection until it is ended (or two minutes have passed).
TEST(FormPaste, DISABLED_HoldsTheClipboard) {
    const char* text = std::getenv(kHolderVariable);
    if (!text) GTEST_SKIP() << "runs only in the process FormPaste.APasteWithALineBreakIsUndoneWhole starts";
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(text), QClipboard::Clipboard);
    if (clipboard->supportsSelection()) clipboard->setText(QString::fromUtf8(text), QClipboard::Selection);
    QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// "a" CR LF "b" on the clipboard, pasted with Ctrl+V into the record filter box (and, where the
// system has a selection, with the middle button): the box holds the line they make, "a b",
// and one Ctrl+Z gives back the text before the paste, byte for byte, from an empty box, behind
// a filter and over a selection alike.
TEST(FormPaste, APasteWithALineBreakIsUndoneWhole) {
    ShownForm shown;
    gui::SINGLELINEEDIT* box = shown.form->ODCSINGLEDATENSATZ;
    QLineEdit* line = box->lineEdit();
    ASSERT_TRUE(line->isVisible() && line->isEnabled() && !line->isReadOnly());
    const QString copied = QStringLiteral("a\r\nb");
    HeldClipboard held(copied);
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->text() == copied; }, 20000)) << clipboard->text().toStdString();
    // Keys go to the active window (on an X server too, where the test's window is not active
    // by itself).
    shown.shell->HANDLE()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.shell->HANDLE()->window()));
    line->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }, 5000));
    const bool throughX = x_input::available();
    std::printf("FormPaste: keys and clicks %s\n", throughX ? "through the X server, the clipboard held by another program"
                                                              : "through the toolkit, the clipboard this program's own");
    auto press = [&](const char* key, Qt::Key qtKey) {
        if (!x_input::key(key, true)) QTest::keyClick(line, qtKey, Qt::ControlModifier);
    };

    const struct {
        const char* state;
        std::string before;
        int selectFrom, selectLength;  // -1: the caret at the end
        std::string after;
    } cases[] = {
        {"an empty box", "", -1, 0, "a b"},
        {"behind a filter", "NAME = 'J\xC3\xB6' .and. AGE > ", -1, 0, "NAME = 'J\xC3\xB6' .and. AGE > a b"},
        {"over a selection", "NAME = 'J\xC3\xB6' .and. AGE > 30", 24, 2, "NAME = 'J\xC3\xB6' .and. AGE > a b"},
    };
    // The middle button first: an Undo that gives a selection back puts it in the system's
    // selection, in place of the text the other program holds there.
    std::vector<bool> middleButton{false};
    if (throughX && clipboard->supportsSelection()) middleButton.insert(middleButton.begin(), true);
    for (const bool middle : middleButton) {
        for (const auto& c : cases) {
            if (middle && c.selectFrom >= 0) continue;  // the middle button's click ends a selection
            SCOPED_TRACE(std::string(c.state) + (middle ? ", middle button" : ", Ctrl+V"));
            box->TEXTVALUE(c.before);
            if (c.selectFrom >= 0)
                line->setSelection(c.selectFrom, c.selectLength);
            else
                line->end(false);
            if (middle)
                ASSERT_TRUE(x_input::click(line, QPoint(line->width() - 4, line->height() / 2), 2));
            else
                press("v", Qt::Key_V);
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->TEXTVALUE() == c.after; }, 5000)) << box->TEXTVALUE();
            press("z", Qt::Key_Z);
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->TEXTVALUE() == c.before; }, 5000)) << box->TEXTVALUE();
            EXPECT_EQ(box->TEXTVALUE(), c.before);
        }
    }
}
