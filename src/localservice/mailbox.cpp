/*
 * Writes each message as one line of text, to standard output and to the end of a file. Both
 * senders only put the line together and hand it to write.
 */
#include "mailbox.h"

#include "fields.h"

#include <QDateTime>
#include <QFile>
#include <QUrlQuery>
#include <cstdio>

namespace localservice {

void Mailbox::send(const QString &email, const QString &kind, const QString &token) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), token);
    const QString link =
        QStringLiteral("pelarvinde://auth/") + kind + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    write(QStringLiteral("%1 to=%2 kind=%3 code=%4 link=%5\n")
              .arg(instantText(QDateTime::currentMSecsSinceEpoch()), email, kind, token, link));
}

void Mailbox::sendLink(const QString &email, const QString &kind, const QString &link) {
    write(QStringLiteral("%1 to=%2 kind=%3 link=%4\n")
              .arg(instantText(QDateTime::currentMSecsSinceEpoch()), email, kind, link));
}

void Mailbox::write(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    std::fputs(bytes.constData(), stdout);
    // Flushed at once, so a program reading the output through a pipe sees the line without delay.
    std::fflush(stdout);
    QFile file(m_file);
    // If the file cannot be opened, the line is still on standard output.
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(bytes);
    }
}

} // namespace localservice
