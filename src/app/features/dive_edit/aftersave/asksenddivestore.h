#pragma once

#include <QString>
#include <optional>

// Whether to offer, after a new dive is saved, to send it to the buddies. One choice per
// user of this installation, kept in the preferences; asking is the default.
class AskSendDiveStore {
public:
    explicit AskSendDiveStore(std::optional<QString> userId);

    QString key() const; // "ask_send_dive_after_save_<user>", or without suffix for no user
    // True when nothing usable is stored.
    bool load() const;
    void save(bool ask) const;

private:
    std::optional<QString> m_userId;
};
