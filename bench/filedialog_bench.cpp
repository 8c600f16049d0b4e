// The open dialog with many names pasted into its name box: for each count, a folder of that
// many files (every seventh name holding double quotes), the dialog shown with several files
// allowed, the names pasted at once through the clipboard as the dialog writes a selection
// ("a.dbf" "b.dbf" ...), and Open pressed. Prints the time from the paste until the names are
// read and selected, the time from Open until SHOW returned, and how many files came back
// (each once).
//
//   filedialog_bench [count ...]        (default 125 250 500 1000 2000)
//
// Runs on Qt's offscreen screen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/gui/dialogs.h"
#include "widgets/opensavedialog.h"

namespace {

struct Result {
    double paste = -1, confirm = -1;
    size_t files = 0, distinct = 0;
    qsizetype selected = 0;
};

Result run(int count) {
    QTemporaryDir folder;
    QStringList quoted;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file %1%2.dbf").arg(100000 + i).arg(i % 7 == 0 ? QStringLiteral(" \"q\"") : QString());
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) std::exit(1);
        f.write("x");
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    }
    Result r;
    widgets::OPENSAVEDIALOG dlg(nullptr, "*.dbf", rt::Value(true));
    dlg.SETSTYLE(widgets::OFN_ALLOWMULTISELECT);
    dlg.INITIALDIRECTORY(folder.path().toStdString());
    std::chrono::steady_clock::time_point pressed;
    const gui::ModalRunner previous = gui::setModalRunner([&](const gui::ModalRequest& req) -> intptr_t {
        QDialog* d = req.qtDialog;
        if (!d) return gui::BOXREPLYOK;
        d->show();
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!view || !edit) return QDialog::Rejected;
        QElapsedTimer listed;
        listed.start();
        while (view->model()->rowCount(view->rootIndex()) < count && listed.elapsed() < 60000)
            QCoreApplication::processEvents();
        QGuiApplication::clipboard()->setText(quoted.join(QLatin1Char(' ')));
        edit->setFocus();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        r.paste = bench::seconds(start);
        r.selected = view->selectionModel()->selectedRows().size();
        pressed = std::chrono::steady_clock::now();
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open), Qt::LeftButton);
        return d->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    });
    const bool chosen = dlg.SHOW();
    r.confirm = bench::seconds(pressed);
    gui::setModalRunner(previous);
    if (chosen) {
        const rt::Value& v = dlg.FILENAME();
        std::set<std::string> distinct;
        for (size_t i = 1; v.isArray() && i <= v.len(); ++i) distinct.insert(v.at(i).str());
        r.files = v.isArray() ? v.len() : 1;
        r.distinct = v.isArray() ? distinct.size() : 1;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {125, 250, 500, 1000, 2000};
    std::printf("%8s %10s %10s %9s %9s %9s\n", "names", "paste s", "open s", "selected", "returned", "distinct");
    for (int count : counts) {
        const Result r = run(count);
        std::printf("%8d %10.3f %10.3f %9lld %9zu %9zu\n", count, r.paste, r.confirm, static_cast<long long>(r.selected),
                    r.files, r.distinct);
        std::fflush(stdout);
    }
    return 0;
}
