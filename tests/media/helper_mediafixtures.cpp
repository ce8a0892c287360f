#include "mediafixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gst/gst.h>
#include <libheif/heif.h>
#include <qcoro/qcorosignal.h>

namespace testing {

// The same seed and size give the same picture. One noise value from 0 to 23 is added to the three
// channels of a pixel.
QImage cameraImage(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(24));
            // The mask wraps instead of clamping: at width 320 and x 319 the red base is 254, and
            // noise 23 makes 277, stored as 21. This puts dark speckles on the bright edges. Blue
            // peaks at 151 and does not wrap.
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xff, (y * 255 / size.height() + noise) & 0xff,
                           (128 + noise) & 0xff);
        }
    }
    return image;
}

QImage cornerImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // The patches cover a quarter of each side, so a picture less than four pixels wide or high
    // gets none.
    const int w = size.width() / 4;
    const int h = size.height() / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(size.width() - 1 - x, y, qRgb(0, 255, 0));
            image.setPixel(x, size.height() - 1 - y, qRgb(0, 0, 255));
            image.setPixel(size.width() - 1 - x, size.height() - 1 - y, qRgb(255, 255, 0));
        }
    return image;
}

// A format that Qt has no writer for gives an empty array.
QByteArray encodedAs(const QImage &image, const char *format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

QByteArray jpegOf(const QImage &image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

QByteArray cameraJpeg(QSize size, qint64 targetBytes) {
    QImage image = cameraImage(size);
    const QImage corners = cornerImage(size);
    const int w = size.width() / 4;
    const int h = size.height() / 4;
    // The corners are copied over the noise before encoding, so that cornersAre can still judge
    // the resulting JPEG.
    for (const QPoint at : {QPoint(0, 0), QPoint(size.width() - w, 0), QPoint(0, size.height() - h),
                            QPoint(size.width() - w, size.height() - h)})
        for (int y = at.y(); y < at.y() + h; ++y)
            for (int x = at.x(); x < at.x() + w; ++x)
                image.setPixel(x, y, corners.pixel(x, y));
    QByteArray best;
    // Tries qualities 98, 94 and so on down to 42 and stops at the first that fits. If none fits,
    // the last attempt is returned although it is larger than targetBytes. A picture already
    // smaller at 98 is not padded.
    for (int quality = 98; quality >= 40; quality -= 4) {
        best = jpegOf(image, quality);
        if (best.size() <= targetBytes) break;
    }
    return best;
}

QByteArray pngOf(const QImage &image) {
    return encodedAs(image, "png");
}

namespace {

// Splits degrees into the three rationals that EXIF uses, with seconds in thousandths. For
// example, -33.5125 becomes 33/1, 30/1 and 45000/1000. The sign is dropped here and has to go into
// the matching Ref tag.
Exiv2::URationalValue dms(double value) {
    value = std::fabs(value);
    const int degrees = int(value);
    const double minutes = (value - degrees) * 60;
    const int wholeMinutes = int(minutes);
    const int seconds = int(std::round((minutes - wholeMinutes) * 60 * 1000));
    Exiv2::URationalValue out;
    out.value_ = {{uint32_t(degrees), 1}, {uint32_t(wholeMinutes), 1}, {uint32_t(seconds), 1000}};
    return out;
}

// Reverses dms: 33 + 30/60 + 45/3600 gives 33.5125. Parts with a zero denominator are skipped, and
// the result carries no sign.
double fromDms(const Exiv2::Exifdatum &datum) {
    double out = 0;
    double unit = 1;
    for (long i = 0; i < datum.count() && i < 3; ++i) {
        const auto r = datum.toRational(i);
        if (r.second != 0) out += double(r.first) / r.second / unit;
        unit *= 60;
    }
    return out;
}

} // namespace

// Starts from the EXIF data already in the file, so tags without a value in fields stay as they
// were.
QByteArray withExif(const QByteArray &file, const ExifFields &fields) {
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(file.constData()), long(file.size()));
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    // The cast selects the unsigned short type that this tag has; a plain int would be stored as a
    // signed long.
    if (fields.orientation) exif["Exif.Image.Orientation"] = uint16_t(*fields.orientation);
    if (fields.takenAt) exif["Exif.Photo.DateTimeOriginal"] = fields.takenAt->toStdString();
    if (fields.latitude) {
        exif["Exif.GPSInfo.GPSLatitudeRef"] = *fields.latitude < 0 ? "S" : "N";
        exif["Exif.GPSInfo.GPSLatitude"] = dms(*fields.latitude);
    }
    if (fields.longitude) {
        exif["Exif.GPSInfo.GPSLongitudeRef"] = *fields.longitude < 0 ? "W" : "E";
        exif["Exif.GPSInfo.GPSLongitude"] = dms(*fields.longitude);
    }
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    // Reading begins at the current position, so without going back to the start the result could
    // miss the beginning of the file.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buf = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(buf.pData_), qsizetype(buf.size_));
}

// A missing tag leaves its optional empty, which keeps no position apart from a position at zero.
ExifFields readExif(const QByteArray &file) {
    ExifFields out;
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(file.constData()), long(file.size()));
    image->readMetadata();
    const Exiv2::ExifData &exif = image->exifData();
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); it != exif.end())
        out.orientation = int(it->toLong());
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal")); it != exif.end())
        out.takenAt = QString::fromStdString(it->toString());
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")); it != exif.end()) {
        double value = fromDms(*it);
        // The stored angle has no sign, so the hemisphere supplies it: S here and W below make it
        // negative. Without a Ref tag the value stays positive.
        if (auto ref = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitudeRef"));
            ref != exif.end() && ref->toString() == "S")
            value = -value;
        out.latitude = value;
    }
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude")); it != exif.end()) {
        double value = fromDms(*it);
        if (auto ref = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef"));
            ref != exif.end() && ref->toString() == "W")
            value = -value;
        out.longitude = value;
    }
    return out;
}

namespace {
// Callback for heif_context_write: it appends, so output arriving in several pieces ends up in
// order in the QByteArray passed as userdata.
heif_error appendTo(heif_context *, const void *data, size_t size, void *userdata) {
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
} // namespace

QByteArray heicOf(const QImage &source, qint64 padTo, const QByteArray &exifTiff) {
    // The interleaved RGB layout used below takes three bytes per pixel, which Format_RGB888
    // matches.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    // Without an HEVC encoder there is nothing to encode with, and the context must still be freed
    // before returning.
    if (!encoder) {
        heif_context_free(context);
        return {};
    }
    heif_encoder_set_lossy_quality(encoder, 60);
    heif_image *image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one by one because the two sides pad them differently. Qt aligns rows to
    // four bytes, so ten pixels use 30 bytes of a 32-byte row, while libheif reports its own
    // stride.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width() * 3));
    heif_image_handle *handle = nullptr;
    heif_context_encode_image(context, image, encoder, nullptr, &handle);
    // The metadata is attached to the encoded image, so this has to follow the encoding that
    // yields the handle.
    if (!exifTiff.isEmpty())
        heif_context_add_exif_metadata(context, handle, exifTiff.constData(), int(exifTiff.size()));
    QByteArray out;
    heif_writer writer{1, &appendTo};
    heif_context_write(context, &writer, &out);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    // A box needs eight bytes for its length and type, so a file that is short of padTo by eight
    // bytes or less is returned unpadded.
    if (padTo > out.size() + 8) {
        // The box length includes its header and is stored big-endian. For a 1000-byte file and
        // padTo 5000, pad is 4000, written as 00 00 0f a0, then the type and 3992 zero bytes.
        const qint64 pad = padTo - out.size();
        QByteArray box(8, '\0');
        box[0] = char((pad >> 24) & 0xff);
        box[1] = char((pad >> 16) & 0xff);
        box[2] = char((pad >> 8) & 0xff);
        box[3] = char(pad & 0xff);
        box.replace(4, 4, "free");
        out += box + QByteArray(pad - 8, '\0');
    }
    return out;
}

QByteArray movieLike(qint64 size, bool quickTime) {
    // The explicit lengths are needed because the literals contain zero bytes, and they match the
    // box sizes 0x14 and 0x18. The literal is split before ftyp because the f would otherwise be
    // read as part of the hex escape.
    QByteArray head = quickTime ? QByteArray("\0\0\0\x14"
                                             "ftypqt  \0\0\0\0qt  ",
                                             20)
                                : QByteArray("\0\0\0\x18"
                                             "ftypisom\0\0\x02\0isommp41",
                                             24);
    // Fills up with zeros, but a size below the header length cuts the header off.
    head.resize(size, '\0');
    return head;
}

void shareGStreamerRegistry() {
    // A registry path that is already set is kept.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY_1_0"))
        qputenv("GST_REGISTRY_1_0", QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/gstreamer-registry.bin")));
}

QString makeMp4File(const QString &path, int seconds) {
    // Has to come before gst_init, which reads the environment variable.
    shareGStreamerRegistry();
    gst_init(nullptr, nullptr);
    // The frame count sets the length: 3 seconds make 75 frames at 25 per second. The limit also
    // ends the stream, and mp4mux needs that end to complete the file.
    const QByteArray description = "videotestsrc num-buffers=" + QByteArray::number(seconds * 25) +
                                   " ! video/x-raw,width=320,height=240,framerate=25/1 ! x264enc ! h264parse "
                                   "! mp4mux ! filesink location=" +
                                   QFile::encodeName(path);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        if (error) g_error_free(error);
        return {};
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks until the stream ends, an error arrives or 60 seconds pass. A timeout yields no
    // message and counts as failure.
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? path : QString();
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // A partial write counts as failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

bool cornersAre(const QImage &image, QColor topLeft, QColor topRight, QColor bottomLeft, QColor bottomRight) {
    // Allows a difference below 60 per channel, since lossy encoding and scaling shift colours: a
    // red of 255 still matches at 196.
    const auto near = [](QRgb pixel, QColor wanted) {
        return std::abs(qRed(pixel) - wanted.red()) < 60 && std::abs(qGreen(pixel) - wanted.green()) < 60 &&
               std::abs(qBlue(pixel) - wanted.blue()) < 60;
    };
    const int w = image.width();
    const int h = image.height();
    // Samples a sixteenth of the side in from the edges, well inside the quarter-wide patches: at
    // width 320 that is pixel 20 of an 80-pixel patch. Small pictures use at least one pixel.
    const int dx = qMax(1, w / 16);
    const int dy = qMax(1, h / 16);
    return near(image.pixel(dx, dy), topLeft) && near(image.pixel(w - 1 - dx, dy), topRight) &&
           near(image.pixel(dx, h - 1 - dy), bottomLeft) &&
           near(image.pixel(w - 1 - dx, h - 1 - dy), bottomRight);
}

// Counts and records the request before suspending, so a test can inspect both while the dialog is
// still open.
QCoro::Task<QStringList> HeldFileDialogs::openFiles(OpenOptions options) {
    ++opened;
    asked << options;
    // Waits for the next emission, so answer() has to be called after this point; an earlier
    // answer is not remembered.
    const QStringList paths = co_await qCoro(this, &HeldFileDialogs::answered);
    co_return paths;
}

// Finishes at once with an empty path and is not counted in opened.
QCoro::Task<QString> HeldFileDialogs::saveFile(SaveOptions) {
    co_return QString{};
}

// Resumes whatever openFiles calls are waiting, so two dialogs open at once would receive the same
// paths.
void HeldFileDialogs::answer(QStringList paths) {
    Q_EMIT answered(paths);
}

} // namespace testing
