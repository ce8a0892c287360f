#pragma once

#include "data/instant.h"
#include "data/jsonvalue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The dump format "pelarvinde.libdc/1": how the dives of a dive-computer download travel
// between the parser program, the import sheet, the editor and the service. A dump is one
// JSON object in UTF-8 without a byte-order mark; keys that are not read here are
// carried along by every step that rewrites a dump.

inline const QString kLibdcFormat = QStringLiteral("pelarvinde.libdc/1");

// A file's bytes with their one parse. Recognising a dump, reading it, taking its
// fingerprints and testing contiguity all work from the parsed value, so a file that
// travels the import path as one of these is parsed once. Copies share the value.
class LibdcFile {
public:
    LibdcFile() = default; // no bytes: not a dump
    // Parses the bytes as strict UTF-8 JSON (a byte-order mark is refused).
    explicit LibdcFile(QByteArray bytes);

    const QByteArray &bytes() const { return m_bytes; }
    // Where a caller wants the file's bytes.
    operator const QByteArray &() const { return m_bytes; }
    // The parsed value; null when the bytes are not JSON.
    const Json *json() const { return m_root.get(); }
    // A JSON object whose "format" is exactly this format's tag.
    bool isDump() const { return m_isDump; }

private:
    QByteArray m_bytes;
    std::shared_ptr<const Json> m_root;
    bool m_isDump = false;
};

// Whether the bytes are a dump in this format. Never fails.
bool looksLikeLibdcJson(const QByteArray &bytes);

// A value's text form as the format reads it: a text as it is, a number in its JSON
// form ("12345", "3.0"), null as an empty text.
QString libdcText(const Json &value);
// The dump's "serial" in its trimmed text form; only a text or a number is one, and a
// blank text is none.
std::optional<QString> libdcSerial(const Json &root);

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
std::optional<LibdcDump> readLibdcDump(const LibdcFile &file);
