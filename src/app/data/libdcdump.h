#pragma once

#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The dump format "pelarvinde.libdc/1": how the dives of a dive-computer download travel
// between the parser program, the import sheet, the editor and the service. A dump is one
// JSON object in UTF-8 without a byte-order mark; keys that are not read here are
// carried along by every step that rewrites a dump.

inline const QString kLibdcFormat = QStringLiteral("pelarvinde.libdc/1");

// Whether the bytes are a dump in this format. Never fails.
bool looksLikeLibdcJson(const QByteArray &bytes);

// The bytes as strict UTF-8 JSON (a byte-order mark is refused); false when they are not.
bool parseLibdcJson(const QByteArray &bytes, nlohmann::json &out);
// A value's text form as the format reads it: a text as it is, a number in its JSON
// form ("12345", "3.0"), null as an empty text.
QString libdcText(const nlohmann::json &value);

struct LibdcSample {
    qint64 timeS = 0; // fractions cut off
    double depthM = 0;
    std::optional<double> tempC;
    std::optional<double> pressureBar;
};

struct LibdcEvent {
    qint64 timeS = 0;
    QString type = QStringLiteral("info");
    std::optional<QString> name;
};

struct LibdcCylinder {
    std::optional<double> startBar;
    std::optional<double> endBar;
};

struct LibdcDive {
    QList<LibdcSample> samples; // only samples with a numeric time and depth
    QList<LibdcEvent> events;   // only events with a numeric time
    std::optional<double> maxDepthM;
    std::optional<double> durationS;
    std::optional<double> meanDepthM;
    std::optional<qint64> stopTimeS;
    QList<LibdcCylinder> cylinders;
    std::optional<QString> fingerprint; // lower-case hexadecimal
    std::optional<Instant> startedAt;
};

struct LibdcDump {
    std::optional<QString> model;
    std::optional<QString> serial; // trimmed text form; none when blank
    QList<LibdcDive> dives;        // in the dump's order: the position is the dive's index
};

// The whole dump, typed. None when the bytes are not a dump in this format, or when a
// dive is not an object or holds a temperature or pressure that is not a number.
std::optional<LibdcDump> readLibdcDump(const QByteArray &bytes);
