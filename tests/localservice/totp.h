/*
 * Computes the six-digit code for a Base32 secret and a time, so tests can sign in with a second
 * factor.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QString>

namespace testing {

// RFC 6238 as an authenticator app computes it, written apart from the service's.
inline QString totpCode(const QString &base32Secret, qint64 unixSeconds) {
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray key;
    quint64 buffer = 0;
    int bits = 0;
    for (const QChar c : base32Secret) {
        const qsizetype v = alphabet.indexOf(char(c.toUpper().toLatin1()));
        // Skips spaces, padding and other characters outside the alphabet.
        if (v < 0) continue;
        buffer = (buffer << 5) | quint64(v);
        bits += 5;
        // Two letters give 10 bits: one byte goes out and 2 bits wait for the next letter.
        if (bits >= 8) {
            key += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    quint64 step = quint64(unixSeconds / 30);
    QByteArray counter(8, 0);
    for (int i = 7; i >= 0; --i, step >>= 8)
        counter[i] = char(step & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // At most 15, so o + 3 stays within the 20 bytes of the SHA-1 result.
    const int o = mac[19] & 0xf;
    const quint32 value = (quint32(mac[o] & 0x7f) << 24) | (quint32(quint8(mac[o + 1])) << 16) |
                          (quint32(quint8(mac[o + 2])) << 8) | quint32(quint8(mac[o + 3]));
    // Zeros are kept in front: 1000042 gives "000042".
    return QStringLiteral("%1").arg(value % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace testing
