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
    // A message whose content is one address to open (a share's page).
    void sendLink(const QString &email, const QString &kind, const QString &link);
    const QString &file() const { return m_file; }

private:
    void write(const QString &line);
    QString m_file;
};

} // namespace localservice
