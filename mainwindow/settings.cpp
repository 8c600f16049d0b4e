/*
 * Holds the helpers that the main window's settings files use: the fixed key list, the .mcf file
 * dialog with a replaceable chooser, a file identity for comparing names, and parsers for stored
 * values. runSettingsDialog asks the process-wide chooser that setSettingsDialogChooser swaps, and
 * it opens Qt dialogs only while that chooser is empty. isProgramIni compares names through
 * fileIdentity, so two spellings of one file match.
 */
#include "mainwindow/settings.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/inputfile.h"
#include "platform/win/plainfile.h"
#include "ui/globals.h"

namespace ui {

namespace {
// This is a function-local static, so one chooser serves the whole process; it starts empty on
// first use, and an empty std::function tests false in runSettingsDialog.
SettingsDialogChooser& chooser() {
    static SettingsDialogChooser c;
    return c;
}

// Only the ASCII letters A to Z are lowered, whatever the locale; other bytes, including those of
// multibyte characters, stay unchanged.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

const std::vector<std::string>& settingsKeys() {
    static const std::vector<std::string> keys = {
        "ProgIdent",       "Language",           "InputFile",         "OutputFile",       "MultiFile",
        "ConcatFile",      "ConfigFile",         "FontProportPitch",  "FontFixedPitch",   "ToolTip",
        "FileFormatIn",    "CharacterSetIn",     "DecimalSeparatorIn", "CsvSeparatorIn",  "CsvFieldFrameIn",
        "HeaderLineIn",    "SdfOptiBlankIn",     "FieldLengthsIn",    "FieldLenStrIn",    "FileFormatOut",
        "CharacterSetOut", "DecimalSeparatorOut", "CsvSeparatorOut",  "CsvFieldFrameOut", "HeaderLineOut",
        "SqlScriptOut",    "SdfOptOut",          "SdfBlankOut",       "FileHandling",     "SortConditionUse",
        "SortConditionGroup", "FieldFilterUse",  "FieldFilterGroup",  "RecordFilterUse",  "RecordFilterPhrase",
    };
    return keys;
}

SettingsDialogChooser setSettingsDialogChooser(SettingsDialogChooser c) {
    SettingsDialogChooser old = std::move(chooser());
    chooser() = std::move(c);
    return old;
}

std::string runSettingsDialog(const SettingsDialogRequest& r) {
    if (chooser()) return chooser()(r);
    const QString filter = QString::fromStdString(r.typeText + " (*.mcf)");
    if (r.save) {
        const QString start = QString::fromStdString((std::filesystem::path(r.initialDir) / r.initialName).string());
        QFileDialog dialog(nullptr, QString::fromStdString(r.caption), start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog adds the extension before it asks whether to replace a file, so the
        // question is about the file that is written.
        dialog.setDefaultSuffix(QStringLiteral("mcf"));
        // A cancelled dialog, or one that returns no file, gives "".
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front().toStdString();
    }
    return QFileDialog::getOpenFileName(nullptr, QString::fromStdString(r.caption), QString::fromStdString(r.initialDir),
                                        filter)
        .toStdString();
}

std::string fileIdentity(const std::string& name) {
    struct stat st {};
    // An existing file is named by its device and inode, so different paths to it, and hard links,
    // give the same text.
    if (::stat(name.c_str(), &st) == 0) return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    // Not there yet: the name the system would make it under, each ".." taken after the link
    // before it.
    return win::systemName(engine::fullPath(name));
}

// The two parts are joined as they are, with no separator added between gcPfad and the file name.
std::string programIniPath() { return gcPfad + "MIRVANO.INI"; }

bool isProgramIni(const std::string& name) {
    // An empty name or an empty gcPfad gives false before any file is examined.
    return !name.empty() && !gcPfad.empty() && fileIdentity(name) == fileIdentity(programIniPath());
}

size_t selectKeyword(const std::string& value, const std::vector<std::string>& keywords, size_t fallback) {
    const std::string lower = lowerAscii(value);
    // Only the value is lowered, so the keywords must already be lower case to match. The first
    // keyword found wins, so "Comma-CSV" with keywords {"csv","comma"} gives 0.
    for (size_t i = 0; i < keywords.size(); ++i)
        if (lower.find(keywords[i]) != std::string::npos) return i;
    return fallback;
}

std::vector<std::string> storedNames(std::string_view value) {
    std::vector<std::string> names;
    // Each pass takes the text up to the next semicolon, or to the end, and then skips past that
    // semicolon. So "a;;b" gives "a", "" and "b", "a;" gives only "a", and an empty value gives no
    // names.
    for (size_t from = 0; from < value.size();) {
        const size_t end = std::min(value.find(';', from), value.size());
        names.emplace_back(value.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

}  // namespace ui
