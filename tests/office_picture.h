#pragma once
// A picture file as LibreOffice shows it: converted headless to PNG, as an outside reader of
// the files we write.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

namespace mirvano_test {

// Whether LibreOffice can be run here.
inline bool officeInstalled() { return !QStandardPaths::findExecutable("soffice").isEmpty(); }

// `file` converted by LibreOffice into a PNG in the same folder, with a profile of its own there;
// a null image when it made none within three minutes.
inline QImage officePicture(const std::filesystem::path& file) {
    const QString dir = QString::fromStdString(file.parent_path().string());
    QProcess convert;
    convert.start(QStandardPaths::findExecutable("soffice"),
                  {"--headless", "-env:UserInstallation=file://" + dir + "/profile", "--convert-to", "png", "--outdir",
                   dir, QString::fromStdString(file.string())});
    if (!convert.waitForFinished(180000)) {
        convert.kill();
        convert.waitForFinished();
        return {};
    }
    const QImage shown(dir + "/" + QString::fromStdString(file.stem().string()) + ".png");
    return shown.isNull() ? shown : shown.convertToFormat(QImage::Format_RGB32);
}

// The box around every pixel that is not near white.
inline QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240) box |= QRect(x, y, 1, 1);
        }
    return box;
}

}  // namespace mirvano_test
