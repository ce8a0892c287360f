#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzzing {

// One application object for the whole run: locales, time zones and timers need one.
inline QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at its first line break: a short first part that chooses (a locale, a
// unit, a flag) and the rest that is read.
inline std::pair<QByteArray, QByteArray> headAndRest(const QByteArray &input) {
    const qsizetype at = input.indexOf('\n');
    if (at < 0) return {QByteArray(), input};
    return {input.left(at), input.mid(at + 1)};
}

} // namespace fuzzing
