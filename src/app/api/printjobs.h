#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// What a print job asks the service to put into the logbook snapshot.
struct PrintJobRequest {
    std::optional<QStringList> diveIds; // sent only when given
    bool includeBuddyNames = false;
    bool includeBuddyPhotos = false;
    bool includeDives = true;
    bool includeNonprintableCategories = false;
    bool includePrice = false;
    bool includeShared = false;
    bool includeSites = false;
    QString locale;
    QString paper = QStringLiteral("a4");
    qint64 photosPerDive = 2;
    std::optional<QStringList> siteIds; // sent only when given
    std::optional<QString> templateId;
};

// The language a print job is written in: the locale's language when the logbook
// speaks it ("nl", "en", "de", "fr", "es"), else "en".
QString printLocaleTag(const QString &locale);
// The message of a refused print job.
QString printJobErrorMessage(int status, const QByteArray &body);
