#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QtEndian>

namespace testing {

// Small MP4 files made box by box: a file type box, a movie box with its header and tracks,
// and a media data box that holds no real frames.
struct MovieTrack {
    qint64 width = 0;
    qint64 height = 0;
    bool quarterTurn = false;
    QByteArray handler = "vide";
    bool wideHeader = false; // version 1: 64-bit times
};

struct MovieFile {
    bool wideHeader = false;
    quint64 created = 0; // seconds since 1904
    quint32 timescale = 1000;
    quint64 duration = 0;
    QList<MovieTrack> tracks;
    // The frames before the movie box, in a box with a 64-bit size.
    bool framesFirst = false;
};

inline QByteArray movieBigEndian(quint64 value, int bytes) {
    QByteArray out(bytes, 0);
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[i] = char(value & 0xFF);
    return out;
}

inline QByteArray movieBox(const char *type, const QByteArray &body) {
    return movieBigEndian(quint64(body.size()) + 8, 4) + QByteArray(type, 4) + body;
}

inline quint64 movieSeconds(const QDateTime &when) {
    return quint64(when.toSecsSinceEpoch() + 2'082'844'800LL);
}

inline QByteArray movieHeader(const MovieFile &movie) {
    const int time = movie.wideHeader ? 8 : 4;
    QByteArray body = QByteArray(1, movie.wideHeader ? 1 : 0) + QByteArray(3, 0);
    body += movieBigEndian(movie.created, time) + movieBigEndian(movie.created, time);
    body += movieBigEndian(movie.timescale, 4) + movieBigEndian(movie.duration, time);
    body += QByteArray(80, 0); // rate, volume, matrix, next track id
    return movieBox("mvhd", body);
}

inline QByteArray movieTrack(const MovieTrack &track) {
    const int time = track.wideHeader ? 8 : 4;
    QByteArray tkhd = QByteArray(1, track.wideHeader ? 1 : 0) + QByteArray(3, 0);
    tkhd += QByteArray(time * 2, 0) + movieBigEndian(1, 4) + QByteArray(4, 0) + QByteArray(time, 0);
    tkhd += QByteArray(16, 0);
    const qint32 one = 0x10000;
    const QList<qint32> matrix = track.quarterTurn ? QList<qint32>{0, one, 0, -one, 0, 0, 0, 0, 0x40000000}
                                                   : QList<qint32>{one, 0, 0, 0, one, 0, 0, 0, 0x40000000};
    for (qint32 value : matrix) tkhd += movieBigEndian(quint32(value), 4);
    tkhd += movieBigEndian(quint64(track.width) << 16, 4) + movieBigEndian(quint64(track.height) << 16, 4);
    const QByteArray hdlr = movieBox("hdlr", QByteArray(8, 0) + track.handler + QByteArray(13, 0));
    return movieBox("trak", movieBox("tkhd", tkhd) + movieBox("mdia", hdlr));
}

inline QByteArray movieFile(const MovieFile &movie) {
    QByteArray moovBody = movieHeader(movie);
    for (const MovieTrack &track : movie.tracks) moovBody += movieTrack(track);
    const QByteArray ftyp = movieBox("ftyp", QByteArray("isom\0\0\2\0isommp41", 16));
    const QByteArray moov = movieBox("moov", moovBody);
    if (movie.framesFirst) {
        const QByteArray frames(64, '\x5A');
        const QByteArray mdat = movieBigEndian(1, 4) + "mdat" + movieBigEndian(quint64(frames.size()) + 16, 8) + frames;
        return ftyp + mdat + moov;
    }
    return ftyp + moov + movieBox("mdat", QByteArray(32, '\x5A'));
}

// A phone's clip: 12.5 s of 1920 × 1080 with a sound track, made 2024-03-12 09:05 UTC.
inline MovieFile phoneMovie() {
    MovieFile movie;
    movie.created = movieSeconds(QDateTime(QDate(2024, 3, 12), QTime(9, 5), Qt::UTC));
    movie.duration = 12'500;
    movie.tracks = {MovieTrack{0, 0, false, "soun"}, MovieTrack{1920, 1080, false, "vide"}};
    return movie;
}

} // namespace testing
