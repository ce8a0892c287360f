#pragma once

#include <QString>
#include <optional>

// Whether a user has been through the spotlight deck, kept in the platform's preferences
// per user id. An older build kept one marker for every account; it is dropped.
class SpotlightStore {
public:
    explicit SpotlightStore(QString userId);

    // The stored marker; none when nothing is stored or there is no user id.
    std::optional<qint64> load() const;
    // Marks the deck as seen for this user; nothing without a user id.
    void mark();

private:
    QString key() const;
    QString m_userId;
};
