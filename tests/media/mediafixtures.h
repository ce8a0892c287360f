#pragma once

#include "platform/filedialogs.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace testing {

// A camera-like picture: a gradient with fine noise, so that its JPEG has a photo's size.
QImage cameraImage(QSize size, quint32 seed = 1);
// The image with one colour in each corner: red top left, green top right, blue bottom
// left, yellow bottom right.
QImage cornerImage(QSize size);
QByteArray jpegOf(const QImage &image, int quality);
// A camera picture with coloured corners as a JPEG of about `targetBytes`.
QByteArray cameraJpeg(QSize size, qint64 targetBytes);
QByteArray pngOf(const QImage &image);
QByteArray encodedAs(const QImage &image, const char *format);

struct ExifFields {
    std::optional<int> orientation;
    std::optional<QString> takenAt; // "2023:07:14 09:41:05"
    std::optional<double> latitude;
    std::optional<double> longitude;
};
// The file with those EXIF fields written by Exiv2.
QByteArray withExif(const QByteArray &file, const ExifFields &fields);
// The fields as Exiv2 reads them back.
ExifFields readExif(const QByteArray &file);

// A HEIC of the picture encoded by libheif, padded with a free box to `padTo` bytes.
QByteArray heicOf(const QImage &image, qint64 padTo = 0, const QByteArray &exifTiff = {});
// Bytes that start like an MP4 (or QuickTime) movie, `size` long.
QByteArray movieLike(qint64 size, bool quickTime = false);

// A real H.264 MP4 of the given length, made by GStreamer; empty on failure.
// Each test has a home of its own, where GStreamer would scan all its plugins again
// (seconds on a busy machine): the tests share one registry beside their programs. Called
// before anything starts GStreamer (Qt Multimedia starts it with its first player or sink).
void shareGStreamerRegistry();
QString makeMp4File(const QString &path, int seconds);

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

// Corner colours after decoding: true when each corner is near the wanted colour.
bool cornersAre(const QImage &image, QColor topLeft, QColor topRight, QColor bottomLeft, QColor bottomRight);

// File dialogs whose open dialog stays open until the test answers it.
class HeldFileDialogs final : public QObject, public platform::FileDialogs {
    Q_OBJECT
public:
    QCoro::Task<QStringList> openFiles(OpenOptions options) override;
    QCoro::Task<QString> saveFile(SaveOptions options) override;
    void answer(QStringList paths);
    int opened = 0;
    QList<OpenOptions> asked;

Q_SIGNALS:
    void answered(const QStringList &paths);
};

} // namespace testing
