// Compresses 20 camera-sized JPEGs the way a pick does (off the event loop, with the
// metadata carried over) against a plain decode–scale–encode loop in the same run, and
// measures the longest stretch the event loop went without a turn meanwhile.
#include "benchtiming.h"
#include "media/mediacompress.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

// Builds the same picture for the same seed, since the generator is seeded with it. The noise of 0
// to 19 can push a channel past 255 and the mask wraps it: at x = 4031, 251 + 19 = 270 becomes 14.
QByteArray cameraJpeg(quint32 seed) {
    QImage image(4032, 3024, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on Format_RGB32 storing each pixel as one 32-bit QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(20));
            line[x] =
                qRgb((x / 16 + noise) & 0xff, (y / 12 + noise) & 0xff, (90 + noise + int(seed) * 9) & 0xff);
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return out;
}

// The baseline runs on the calling thread. The box of 2048 by 2048 with the aspect ratio kept
// turns 4032 x 3024 into 2048 x 1536.
QByteArray plainCompress(const QByteArray &bytes) {
    const QImage image = QImage::fromData(bytes);
    const QImage scaled = image.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.write(scaled);
    return out;
}

// The longest gap between two turns of the event loop, less the timer's own interval.
class LoopWatch : public QObject {
public:
    LoopWatch() {
        m_timer.setInterval(2);
        // restart() returns the milliseconds since the last turn and begins the next gap, so a
        // turn after 52 ms counts as a stall of 50. An early turn gives a negative value, which
        // qMax drops.
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = qMax(m_longest, m_since.restart() - 2); });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    // The gap still open has no timeout to end it, so it is counted here, with the interval left
    // in. Without it, a stall running up to this call would be missed.
    qint64 stop() {
        m_timer.stop();
        return qMax<qint64>(m_longest, m_since.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Takes the items by value so that the coroutine's own copy lasts across the co_await; `status`
// must outlive it.
QCoro::Task<> run(QList<MediaInput> items, int *status) {
    QElapsedTimer clock;
    clock.start();
    qint64 bytesOut = 0;
    for (const MediaInput &item : std::as_const(items))
        bytesOut += plainCompress(item.bytes).size();
    const double plainMs = double(clock.elapsed());

    clock.restart();
    const MediaCompressResult sync = compressMediaItems(items);
    const double syncMs = double(clock.elapsed());

    // Started only after both blocking passes, which would otherwise count as stalls.
    LoopWatch watch;
    watch.start();
    clock.restart();
    const MediaCompressResult result = co_await compressMediaItemsOffThread(items);
    const double projectMs = double(clock.elapsed());
    const qint64 blocked = watch.stop();

    qint64 projectOut = 0;
    for (const auto &item : result.items)
        projectOut += item.bytes.size();
    std::printf("20 camera JPEGs (4032 x 3024), fitted to 2048 px and encoded at quality 80\n");
    std::printf("  plain QImage loop, on the event loop:   %8.0f ms  (%lld bytes out)\n", plainMs,
                static_cast<long long>(bytesOut));
    std::printf("  project rule, one after the other:      %8.0f ms  ratio %.2f\n", syncMs, syncMs / plainMs);
    std::printf("  project path, off the event loop:       %8.0f ms  ratio %.2f  (target <= 1.30)\n",
                projectMs, projectMs / plainMs);
    std::printf("  longest event-loop stall meanwhile:     %8lld ms  (target <= 50)\n",
                static_cast<long long>(blocked));
    bench::figure("media.compress", {{"ms", projectMs}, {"ratio", projectMs / plainMs}});
    bench::figure("media.stall", {{"ms", double(blocked)}});
    std::printf("  same result as the rule: %s, %lld bytes out\n", result == sync ? "yes" : "NO",
                static_cast<long long>(projectOut));
    *status = (result == sync) ? 0 : 1;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<MediaInput> items;
    QList<QByteArray> sources;
    for (quint32 seed = 1; seed <= 4; ++seed)
        sources << cameraJpeg(seed);
    // Four sources serve twenty items: item 5 reuses sources[1], the picture of seed 2.
    for (int i = 0; i < 20; ++i)
        items << MediaInput{sources[i % 4], QStringLiteral("image/jpeg"),
                            QStringLiteral("IMG_%1.JPG").arg(i)};
    // Stays 2 unless run() reaches its end, which sets 0 for equal results and 1 otherwise; missed
    // time targets do not change it.
    int status = 2;
    // Deferred until exec() is running, because run() ends with quit(), which has no effect before
    // the loop starts.
    QTimer::singleShot(0, [&] { run(items, &status); });
    app.exec();
    return status;
}
