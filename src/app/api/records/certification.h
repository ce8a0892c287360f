#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One picture of a certification card.
struct CertificationMedia {
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    std::optional<QString> title;
    QString role = QStringLiteral("gallery"); // "front", "back" or "gallery"
    std::optional<QByteArray> bytes;          // the thumbnail, fetched by the client

    static CertificationMedia fromJson(const Json &json);
};

struct CertificationItem {
    QString id;
    QString agency;
    std::optional<QString> level;
    std::optional<QString> number;
    std::optional<Instant> certifiedOn;
    bool isPrimary = false;
    std::optional<QString> instructorName;
    std::optional<QString> instructorNumber;
    QList<CertificationMedia> media;

    static CertificationItem fromJson(const Json &json);
    std::optional<CertificationMedia> front() const { return side(QStringLiteral("front")); }
    std::optional<CertificationMedia> back() const { return side(QStringLiteral("back")); }

private:
    std::optional<CertificationMedia> side(const QString &role) const;
};
