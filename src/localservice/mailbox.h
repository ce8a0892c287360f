#pragma once

#include <QString>

namespace localservice {

// Mail is not sent: each message's code and link go to standard output and are appended
// to "mailbox.txt" in the data folder.
class Mailbox {
public:
    explicit Mailbox(QString file)
        : m_file(std::move(file)) {}
    // kind: "verify", "magic" or "reset".
    void send(const QString &email, const QString &kind, const QString &token);
    const QString &file() const { return m_file; }

private:
    QString m_file;
};

} // namespace localservice
