#pragma once
// What the settings tests share: the form shown and a button clicked as the user does, what an
// exit writes to standard error, and the status bar's message as far as its label shows it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QTest>

#include "app_support.h"
#include "platform/gui/controls.h"
#include "platform/gui/statusbar.h"
#include "test_env.h"

namespace settings_test {

using apptest::entry;
using apptest::iniEntries;
using apptest::Program;
using apptest::writeFile;

// The form as the user sees it after a start.
inline void showForm(Program& p) {
    p.form->SHOW();
    QApplication::processEvents();
}

inline void click(gui::CONTROL* button) {
    QTest::mouseClick(button->HANDLE(), Qt::LeftButton);
    QApplication::processEvents();
}

// Ends the program as the close box does; what it wrote to standard error.
inline std::string exitsSaying(Program& p) {
    const std::filesystem::path caught = mirvano_test::temp_dir("stderr") / "stderr";
    // A folder made under a umask without write bits (a test of one) takes the file all the same.
    std::filesystem::permissions(caught.parent_path(), std::filesystem::perms::owner_all);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    p.shell->ENDWINDOW(true);
    QApplication::processEvents();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    const std::string text = apptest::readFile(caught);
    std::filesystem::remove_all(caught.parent_path());
    return text;
}

// Whether `bytes` are UTF-8 text throughout.
inline bool isUtf8(const std::string& bytes) { return QString::fromUtf8(bytes).toUtf8().toStdString() == bytes; }

// The part of the status bar's message that its label shows: the longest beginning of its
// text that the label's font fits into the label's width (the rest is cut off at the right).
inline std::string visibleStatusText(Program& p) {
    QApplication::processEvents();
    const QString text = QString::fromStdString(p.shell->STATUSBAR()->GETTEXT());
    QLabel* shown = nullptr;
    for (QLabel* label : p.shell->STATUSBAR()->HANDLE()->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) shown = label;
    if (!shown) return {};
    const QFontMetrics metrics(shown->font());
    const int width = shown->contentsRect().width() - 2 * shown->margin() - 2 * shown->indent();
    int fits = 0;
    while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width) ++fits;
    return text.left(fits).toStdString();
}

}  // namespace settings_test
