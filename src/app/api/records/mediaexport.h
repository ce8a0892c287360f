#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

// One downloadable file of a finished export.
struct MediaExportPart {
    QString name;
    qint64 bytes = 0;
    qint64 files = 0; // media files inside
    QString url;

    static MediaExportPart fromJson(const Json &json);
};

// One export job; its state is the service's ("queued", "running", "ready", "failed",
// "expired"), "none" for a job without one.
struct MediaExportJobView {
    QString status = QStringLiteral("none");
    QList<MediaExportPart> parts;

    static MediaExportJobView fromJson(const Json &json);
    bool active() const;
};

// The account's media exports, the newest first.
struct MediaExportState {
    QList<MediaExportJobView> items;
    std::optional<Instant> nextFreeAt; // from when a new export may be started

    static MediaExportState fromJson(const Json &json);
    std::optional<MediaExportJobView> latest() const;
};

// Raised when the service refuses a new export because the limit is reached.
class MediaExportLimitException : public std::exception {
public:
    explicit MediaExportLimitException(Instant nextFreeAt)
        : nextFreeAt(nextFreeAt) {}
    // From the refusal's answer; a time that does not parse gives the current local time.
    static MediaExportLimitException fromAnswer(const Json &answer);
    const char *what() const noexcept override { return "MediaExportLimitException"; }

    Instant nextFreeAt;
};
