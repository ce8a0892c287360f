#include "offline/uuid7.h"

#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QRandomGenerator>
#include <array>

QString uuid7() {
    std::array<quint8, 16> bytes{};
    const quint64 ms = quint64(platform::clock().nowMs());
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(i)] = quint8(ms >> (8 * (5 - i)));
    std::array<quint32, 3> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    for (int i = 6; i < 16; ++i)
        bytes[std::size_t(i)] = quint8(random[std::size_t(i - 6) / 4] >> (8 * ((i - 6) % 4)));
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x70);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);

    static const char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += QLatin1Char('-');
        text += QLatin1Char(hex[bytes[std::size_t(i)] >> 4]);
        text += QLatin1Char(hex[bytes[std::size_t(i)] & 0x0F]);
    }
    return text;
}
