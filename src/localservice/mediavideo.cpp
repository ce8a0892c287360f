#include "mediavideo.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace localservice {

namespace {

// A stretch of the file: the body of a box, or the whole file.
struct VideoSpan {
    const uchar *data = nullptr;
    qint64 size = 0;

    bool has(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset <= size - length; }
    quint32 u32(qint64 offset) const { return qFromBigEndian<quint32>(data + offset); }
    quint64 u64(qint64 offset) const { return qFromBigEndian<quint64>(data + offset); }
};

// Calls `visit(type, body)` for each box of the span in order. A box that claims more than
// is left is cut at the span's end (a file cut short keeps what it has); a header that
// cannot be a box ends the walk. Every box moves on by at least its header, so the walk
// ends.
template <typename Visit> void eachVideoBox(VideoSpan span, Visit visit) {
    qint64 at = 0;
    while (span.has(at, 8)) {
        quint64 size = span.u32(at);
        qint64 header = 8;
        const char *type = reinterpret_cast<const char *>(span.data + at + 4);
        const auto left = quint64(span.size - at);
        if (size == 1) {
            if (!span.has(at, 16)) return;
            size = span.u64(at + 8);
            header = 16;
        } else if (size == 0) {
            size = left;
        }
        if (size < quint64(header)) return;
        if (size > left) size = left;
        if (!visit(type, VideoSpan{span.data + at + header, qint64(size) - header})) return;
        at += qint64(size);
    }
}

bool isVideoBox(const char *type, const char *wanted) { return std::memcmp(type, wanted, 4) == 0; }

// Seconds from 1904 to 1970, and the last second of the year 9999: later is a lie, and would
// overflow as milliseconds.
constexpr quint64 videoEpochOffsetS = 2'082'844'800;
constexpr quint64 videoLatestS = 253'402'300'799;

std::optional<qint64> videoCreatedAtMs(quint64 since1904) {
    if (since1904 <= videoEpochOffsetS || since1904 - videoEpochOffsetS > videoLatestS) return std::nullopt;
    return qint64(since1904 - videoEpochOffsetS) * 1000;
}

// The movie header: when it was made and how long it runs.
void readMovieHeader(VideoSpan body, StoredVideoFacts &facts) {
    if (!body.has(0, 4)) return;
    const bool wide = body.data[0] == 1;
    if (!body.has(0, wide ? 32 : 20)) return;
    const quint64 created = wide ? body.u64(4) : body.u32(4);
    const quint32 timescale = body.u32(wide ? 20 : 12);
    const quint64 duration = wide ? body.u64(24) : body.u32(16);
    facts.createdAtMs = videoCreatedAtMs(created);
    // All ones: the length is not known.
    const quint64 unknown = wide ? ~quint64(0) : quint64(0xFFFF'FFFFu);
    if (timescale > 0 && duration > 0 && duration != unknown) {
        const double seconds = double(duration) / double(timescale);
        if (std::isfinite(seconds)) facts.durationS = seconds;
    }
}

struct VideoTrack {
    bool pictured = false; // the handler says video
    qint64 width = 0;
    qint64 height = 0;
};

// The track header: the picture's size, turned as its matrix turns it.
void readTrackHeader(VideoSpan body, VideoTrack &track) {
    if (!body.has(0, 4)) return;
    const qint64 start = body.data[0] == 1 ? 36 : 24; // past version, flags, times, id and duration
    const qint64 matrixAt = start + 16;
    const qint64 sizeAt = matrixAt + 36;
    if (!body.has(sizeAt, 8)) return;
    // 16.16 fixed point: the whole pixels.
    qint64 width = body.u32(sizeAt) >> 16;
    qint64 height = body.u32(sizeAt + 4) >> 16;
    const auto a = qint32(body.u32(matrixAt));
    const auto b = qint32(body.u32(matrixAt + 4));
    const auto c = qint32(body.u32(matrixAt + 12));
    const auto d = qint32(body.u32(matrixAt + 16));
    if (a == 0 && d == 0 && b != 0 && c != 0) std::swap(width, height);
    track.width = width;
    track.height = height;
}

VideoTrack readTrack(VideoSpan trak) {
    VideoTrack track;
    eachVideoBox(trak, [&](const char *type, VideoSpan body) {
        if (isVideoBox(type, "tkhd")) readTrackHeader(body, track);
        if (isVideoBox(type, "mdia"))
            eachVideoBox(body, [&](const char *inner, VideoSpan handler) {
                // Version and flags, a reserved word, then the handler's kind.
                if (isVideoBox(inner, "hdlr") && handler.has(8, 4))
                    track.pictured = std::memcmp(handler.data + 8, "vide", 4) == 0;
                return true;
            });
        return true;
    });
    return track;
}

} // namespace

StoredVideoFacts readStoredVideoFacts(const QByteArray &bytes) {
    StoredVideoFacts facts;
    const VideoSpan file{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    eachVideoBox(file, [&](const char *type, VideoSpan moov) {
        if (!isVideoBox(type, "moov")) return true;
        bool headerRead = false;
        std::optional<VideoTrack> picture;
        eachVideoBox(moov, [&](const char *inner, VideoSpan body) {
            if (isVideoBox(inner, "mvhd") && !headerRead) {
                readMovieHeader(body, facts);
                headerRead = true;
            } else if (isVideoBox(inner, "trak")) {
                const VideoTrack track = readTrack(body);
                // The first video track; without handlers, the first track with a picture.
                const bool sized = track.width > 0 && track.height > 0;
                if (sized && (!picture || (track.pictured && !picture->pictured))) picture = track;
            }
            return true;
        });
        if (picture) {
            facts.widthPx = picture->width;
            facts.heightPx = picture->height;
        }
        return false; // one movie a file
    });
    return facts;
}

} // namespace localservice
