#pragma once

#include "http.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace localservice {

class Service;

// The longest dive the service stores, which also bounds how far back an overlap can start.
constexpr qint64 longestDiveS = 172'800;

// A dive body as checked: the start, the document of the other written keys, and the
// keys a change clears. References to sites and buddies must be the account's own.
struct DiveInput {
    std::optional<qint64> startedAt;
    std::shared_ptr<Json> doc; // never null
    QStringList cleared;
    std::optional<QString> id;
};
DiveInput readDiveBody(Service &service, const QString &userId, const Json &body, bool create);

// The dive of the account that the given stretch of time would overlap.
std::optional<QString> overlappingDive(Service &service, const QString &userId, qint64 startedAt,
                                       std::optional<qint64> durationS, const QString &excludeId);
[[noreturn]] void refuseOverlap(Service &service, const QString &diveId);

// A dive as just stored: enough to answer with it without reading it back.
struct WrittenDive {
    QString id;
    qint64 startedAt = 0;
    std::shared_ptr<Json> doc; // never null
    qint64 createdAt = 0;
};

// Stores a new dive; inside the caller's transaction when there is one.
WrittenDive insertDive(Service &service, const QString &userId, const QString &id, qint64 startedAt,
                       Json doc);
// A dive's number is its place in the account's logbook by start (ties by id), counted
// from the first dive number. It is worked out when read, never stored, so a write that
// adds, moves or removes a dive anywhere changes no other dive.
qint64 divesBefore(Service &service, const QString &userId, qint64 startedAt, const QString &id);
qint64 diveNumberAt(Service &service, const QString &userId, qint64 startedAt, const QString &id);
// The numbers of some of the account's dives, given by start and id, by id.
QHash<QString, qint64> diveNumbers(Service &service, const QString &userId,
                                   QList<QPair<qint64, QString>> dives);

// The rows as the client reads them: the list form, or the detail form.
Json diveRows(Service &service, const QString &userId, const QStringList &ids, bool detail,
              const Request *request);
// A dive of a list page: its id, start and the mark of its row (0 when none was made yet).
struct ListedDive {
    QString id;
    qint64 startedAt = 0;
    qint64 mark = 0;
};
// The mark of the account's names in its rows (0 when none was made yet).
qint64 accountRowMark(Service &service, const QString &userId);
// Appends the same list form as JSON text; a row built before is reused while its marks stand.
void appendDiveRowsText(Service &service, const QString &userId, const QList<ListedDive> &page,
                        const Request *request, QByteArray &out);
Json diveOf(Service &service, const QString &userId, const QString &id, bool detail, const Request *request);
// The detail form of a dive stored in this transaction, built from what was written: a new
// dive has no hearts, signings, profiles or photos yet, so only its references are read.
Json newDiveOf(Service &service, const QString &userId, const WrittenDive &dive, const Request *request);

// Replaces the dive's first profile.
void storeDiveProfile(Service &service, const QString &diveId, const std::optional<QString> &computerId,
                      const std::optional<QString> &label, const Json &points, const Json &events);

// The owner of a dive the account may read: its own, or one a linked buddy shares with
// it; 404 otherwise.
QString readableDiveOwner(Service &service, const QString &userId, const QString &diveId);

// 404 unless the row of `table` with that id belongs to the account.
void requireOwn(Service &service, const char *table, const QString &id, const QString &userId);

QString placeholders(int count);
QVariant orNullVariant(const std::optional<QString> &text);

} // namespace localservice
