#pragma once

#include <QString>
#include <optional>

// The signing questions after a save that the diver put off ("not now"), by dive, role and
// buddy: not asked again for that dive. One list per user of this installation, kept in
// the preferences, the most recent few hundred.
class SignPutOffStore {
public:
    explicit SignPutOffStore(std::optional<QString> userId);

    QString key() const; // "sign_put_off_<user>", or without suffix for no user
    bool contains(const QString &diveId, const QString &role, const QString &buddyId) const;
    void add(const QString &diveId, const QString &role, const QString &buddyId) const;

    static constexpr int kept = 300;

private:
    std::optional<QString> m_userId;
};
