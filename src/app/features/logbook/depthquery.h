#pragma once

#include <QString>
#include <optional>

// A depth filter typed into the logbook search, in metres.
struct DepthQuery {
    std::optional<double> min;
    std::optional<double> max;
    bool minInclusive = true;
    bool maxInclusive = true;

    static constexpr double tolerance = 0.005;

    bool accepts(std::optional<double> depthM) const;
    QString toString() const;
    bool operator==(const DepthQuery &) const = default;
};

// ">= 20 m", "< 30", "10-18", "60 – 100 ft"; none for anything else. Numbers without a
// unit are feet when `imperial`, else metres.
std::optional<DepthQuery> parseDepthQuery(const QString &text, bool imperial);

// "20 m", "20m", "60 ft": one number with a length unit, in metres; none otherwise.
std::optional<double> parseDepthWithUnit(const QString &text);
