#pragma once

#include <QString>
#include <optional>

// The fields a post change sends; absent ones are left out of the body.
struct GroupPostChanges {
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> linkUrl;
    std::optional<bool> locked;
};
