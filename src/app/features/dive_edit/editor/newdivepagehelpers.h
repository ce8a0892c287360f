#pragma once

#include "data/inputlimits.h"
#include "features/dive_edit/editor/editorsection.h"
#include "platform/platformservices.h"

#include <QString>
#include <cmath>
#include <optional>

// What the editor state's files share.
namespace newdivepage {

inline const platform::Clock &editorClock(const DiveEditorServices &services) {
    return services.clock ? *services.clock : platform::clock();
}

inline qint64 roundedMinutes(qint64 seconds) {
    return qint64(std::llround(double(seconds) / 60.0));
}

// Typed whole minutes, when their seconds lie within `limitS`; more is taken like a text
// that is no number, since the field takes any digits.
inline std::optional<qint64> typedMinutes(const QString &text, qint64 limitS) {
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    if (!ok || !withinLimit(minutes, limitS / 60)) return std::nullopt;
    return minutes;
}

inline QString optionalText(const std::optional<QString> &value) {
    return value.value_or(QString());
}

} // namespace newdivepage
