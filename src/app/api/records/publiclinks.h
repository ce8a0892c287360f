#pragma once

#include "api/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// The public link of a slideshow.
struct SlideshowLink {
    bool active = false;
    std::optional<QString> id;
    std::optional<QString> url;
    // The dives the slideshow was made of, so a later visit finds its link again.
    QStringList selection;

    static SlideshowLink fromJson(const Json &json);
};

// One slide as it is sent when a slideshow link is created or changed.
struct SlideshowLinkSlideIn {
    QString kind; // "photo" or "globe"
    std::optional<QString> diveId;
    std::optional<QString> mediaId; // the photo of a "photo" slide
    std::optional<QString> siteId;

    Json toJson() const;
};

// The public link of a dive's story card.
struct StoryCardLink {
    bool active = false;
    std::optional<QString> url;

    static StoryCardLink fromJson(const Json &json);
};
