#pragma once

#include <QString>
#include <QStringList>

// The diver's answers to the intent wizard.
struct IntentPrefs {
    bool done = false;
    QStringList uses;                          // "log", "discover", "horizon", "life", "import"
    QString level = QStringLiteral("basic");   // "basic", "advanced", "professional"
    QString next = QStringLiteral("globe");    // "dive", "import", "globe"

    bool operator==(const IntentPrefs &) const = default;
};

// The answers kept in the platform's preferences per user id; without a user id nothing is
// read or written. Keys without a user id are an older build's and are dropped.
class IntentStore {
public:
    explicit IntentStore(QString userId);

    IntentPrefs load() const;
    void save(const IntentPrefs &prefs) const;

private:
    QString key(const char *base) const;
    QString m_userId;
};
