#pragma once

#include "api/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// One sample of a depth profile.
struct DiveProfilePoint {
    qint64 t = 0; // seconds from the start of the dive
    double depthM = 0;
    std::optional<double> tempC;
    std::optional<double> pressureBar;

    static DiveProfilePoint fromJson(const Json &json);
    // "t" and "d" always, "c" and "p" only when set.
    Json toJson() const;
    bool operator==(const DiveProfilePoint &) const = default;
};

// A mark on a profile (an event the computer recorded).
struct DiveProfileEvent {
    qint64 t = 0;
    QString type = QStringLiteral("info");
    std::optional<QString> name;

    static DiveProfileEvent fromJson(const Json &json);
    bool operator==(const DiveProfileEvent &) const = default;
};

// One depth profile of a dive, as a computer recorded it or as it was imported.
struct DiveProfile {
    QString diveId;
    std::optional<QString> computerId;
    qint64 sampleCount = 0;
    bool downsampled = false; // the points are a thinned selection
    QList<DiveProfilePoint> points;
    QList<DiveProfileEvent> events;
    std::optional<QString> label;
    qint64 position = 0;

    static DiveProfile fromJson(const Json &json);
    // The profile with edited points; the sample count follows the new points.
    DiveProfile copyWith(const QList<DiveProfilePoint> &points) const;
    bool operator==(const DiveProfile &) const = default;
};
