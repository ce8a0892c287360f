#pragma once

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdlib>

namespace testing {

// Compares a rendered image with a stored reference picture, allowing for small
// differences of anti-aliasing and text rendering: a pixel differs when a channel is more
// than `channelTolerance` apart, and at most `pixelShare` of the pixels may differ. On a
// mismatch the actual picture is written to a temporary folder, named in `message`.
// With PELARVINDE_UPDATE_GOLDEN=1 the reference is (re)written instead.
inline bool matchesGolden(const QImage &actual, const QString &referencePath, QString *message,
                          int channelTolerance = 40, double pixelShare = 0.004) {
    const QImage shot = actual.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariableIntValue("PELARVINDE_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(referencePath).absolutePath());
        return shot.save(referencePath);
    }
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    if (reference.isNull()) {
        *message = QStringLiteral("no reference picture at ") + referencePath;
        differing = -1;
    } else if (reference.size() != shot.size()) {
        *message = QStringLiteral("size %1x%2, reference %3x%4")
                       .arg(shot.width())
                       .arg(shot.height())
                       .arg(reference.width())
                       .arg(reference.height());
        differing = -1;
    } else {
        for (int y = 0; y < shot.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x)
                if (std::abs(qRed(a[x]) - qRed(b[x])) > channelTolerance ||
                    std::abs(qGreen(a[x]) - qGreen(b[x])) > channelTolerance ||
                    std::abs(qBlue(a[x]) - qBlue(b[x])) > channelTolerance ||
                    std::abs(qAlpha(a[x]) - qAlpha(b[x])) > channelTolerance)
                    ++differing;
        }
        if (double(differing) <= pixelShare * double(shot.width()) * double(shot.height())) return true;
        *message = QStringLiteral("%1 pixels differ").arg(differing);
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/pelarvinde-golden");
    QDir().mkpath(folder);
    const QString written = folder + QLatin1Char('/') + QFileInfo(referencePath).fileName();
    shot.save(written);
    *message += QStringLiteral("; the actual picture is at ") + written;
    return false;
}

} // namespace testing
