// The account's exports: the data archive, built at once as a zip file, and the media
// export, a job that is ready a few seconds after it was started and may be started once a
// day.
#include "accounts.h"
#include "dives.h"
#include "media.h"
#include "router.h"
#include "service.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Both limits are measured from a job's created_at. This one decides when jobView says ready and
// when mediaExportPart serves the file, so an address is never shown before it works.
constexpr qint64 mediaExportReadyAfterMs = 3'000;
// A rolling day, not a calendar one: a job started at 18:00 frees the next start at 18:00 the day
// after.
constexpr qint64 mediaExportEveryMs = 24LL * 3600 * 1000;

// Table-driven CRC-32 with the register inverted at both ends, as zip readers expect. Empty input
// gives 0, since the two inversions cancel out.
quint32 zipCrc32(const QByteArray &bytes) {
    // Built on first use. Initialising a local static is thread-safe, which matters because the
    // archives are packed inside deferTo's work step.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> out{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            out[i] = c;
        }
        return out;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void putLe16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putLe32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A zip archive of stored (uncompressed) files, which every unzip tool reads.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &files) {
    QByteArray out;
    QByteArray central;
    for (const auto &[name, data] : files) {
        const quint32 crc = zipCrc32(data);
        // Taken before the local header is written, because the central entry must point at the
        // header's first byte. The first file is at 0; with a 12-byte name and 100 bytes of data
        // the next one is at 30 + 12 + 100 = 142.
        const quint32 offset = quint32(out.size());
        // The field order and widths are fixed by the zip format. Sizes and checksum stand in the
        // header, ahead of the data, which is why the CRC is worked out first.
        putLe32(out, 0x04034b50);
        putLe16(out, 20);
        putLe16(out, 0);
        putLe16(out, 0);
        putLe16(out, 0);
        // A packed date of day 1, month 1 and year offset 0, that is 1 January 1980; a plain 0
        // would name no real day. With the time also fixed, equal input gives byte-identical
        // archives.
        putLe16(out, 0x21);
        putLe32(out, crc);
        // The size appears twice, as packed and as unpacked length. The two are equal because
        // nothing is compressed.
        putLe32(out, quint32(data.size()));
        putLe32(out, quint32(data.size()));
        putLe16(out, quint16(name.size()));
        putLe16(out, 0);
        out += name;
        out += data;

        // The central entry repeats the local header's values and has to agree with them. It is
        // collected apart, because the directory must follow the last file's data.
        putLe32(central, 0x02014b50);
        putLe16(central, 20);
        putLe16(central, 20);
        putLe16(central, 0);
        putLe16(central, 0);
        putLe16(central, 0);
        putLe16(central, 0x21);
        putLe32(central, crc);
        putLe32(central, quint32(data.size()));
        putLe32(central, quint32(data.size()));
        putLe16(central, quint16(name.size()));
        putLe16(central, 0);
        putLe16(central, 0);
        putLe16(central, 0);
        putLe16(central, 0);
        putLe32(central, 0);
        putLe32(central, offset);
        central += name;
    }
    // Must be read before the directory is appended, or the end record would point past it.
    const quint32 centralAt = quint32(out.size());
    out += central;
    putLe32(out, 0x06054b50);
    putLe16(out, 0);
    putLe16(out, 0);
    // The count is written for this disk and for the whole archive, which are the same here. An
    // empty list still gives a valid archive, made of this 22-byte end record alone.
    putLe16(out, quint16(files.size()));
    putLe16(out, quint16(files.size()));
    putLe32(out, quint32(central.size()));
    putLe32(out, centralAt);
    putLe16(out, 0);
    return out;
}

Reply exportArchive(Call &c) {
    const QList<Row> ids = c.service.store().rows(
        QStringLiteral("SELECT id FROM dives WHERE user_id = ? ORDER BY started_at"), {c.userId});
    QStringList diveIds;
    for (const Row &row : ids)
        diveIds << row[0].toString();
    // Everything that needs the store or the request is gathered here, before deferTo. The work
    // step then touches only these shared objects, which the lambdas keep alive after this
    // function and its Call are gone.
    auto account = std::make_shared<Json>(userJson(c.service, c.userId));
    auto dives = std::make_shared<Json>(diveRows(c.service, c.userId, diveIds, true, &c.request));
    auto zip = std::make_shared<QByteArray>();
    // Writing out a large logbook takes a while; other clients are answered meanwhile.
    return deferTo(
        [account, dives, zip] {
            *zip = storedZip({{"account.json", QByteArray::fromStdString(account->dump(2))},
                              {"dives.json", QByteArray::fromStdString(dives->dump(2))}});
        },
        [zip] { return Reply::bytes(*zip, "application/zip"); });
}

QString exportsKey(const QString &userId) {
    return QStringLiteral("media_exports:") + userId;
}

// Returns the account's jobs oldest first, the order startMediaExport appends them in; callers
// take back() as the latest. A missing row, text that does not parse and a value that is no array
// all read as an empty list.
Json loadExports(Service &s, const QString &userId) {
    const auto row =
        s.store().row(QStringLiteral("SELECT value FROM service_state WHERE key = ?"), {exportsKey(userId)});
    if (!row) return Json::array();
    // With exceptions off, bad text gives a discarded value, which the is_array test below turns
    // into an empty list.
    Json list = Json::parse((*row)[0].toString().toStdString(), nullptr, false);
    return list.is_array() ? list : Json::array();
}

// Replaces the whole list, so a caller has to load it, change it and store it in full; storing a
// single job would drop the earlier ones.
void storeExports(Service &s, const QString &userId, const Json &list) {
    s.store().exec(QStringLiteral("INSERT OR REPLACE INTO service_state (key, value) VALUES (?, ?)"),
                   {exportsKey(userId), QString::fromStdString(list.dump())});
}

// Whole seconds in UTC with a trailing Z: 1,500 ms gives 1970-01-01T00:00:01Z.
QString isoAt(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// A part is fetched by the browser, which holds no token: its address carries the account
// and a signature of the service's own key over the account and the job.
QByteArray partSignature(Service &s, const QString &userId, const QString &jobId) {
    // The fixed prefix keeps these signatures apart from other uses of the same key. Nothing in
    // the input changes with time, so jobView and mediaExportPart arrive at the same text for a
    // job. The 32 hex digits kept are the first 16 bytes of the hash.
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("media-export|") + userId.toUtf8() + '|' +
                                                jobId.toUtf8(),
                                            s.secretKey(), QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

// jobView puts this name in the address and mediaExportPart accepts no other, so both must keep
// using the one constant.
const QString partName = QStringLiteral("part-1.zip");

QString extensionOf(const QString &contentType) {
    static const QHash<QString, QString> known{{QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
                                               {QStringLiteral("image/png"), QStringLiteral("png")},
                                               {QStringLiteral("image/webp"), QStringLiteral("webp")},
                                               {QStringLiteral("image/heic"), QStringLiteral("heic")},
                                               {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
                                               {QStringLiteral("video/quicktime"), QStringLiteral("mov")}};
    // Matches the whole type without regard to case: IMAGE/PNG gives png, while an unlisted type,
    // or one with parameters after it, gives bin.
    return known.value(contentType.toLower(), QStringLiteral("bin"));
}

// The job as the client sees it: queued at first, running a moment later, ready with one
// part once its time has come.
Json jobView(Service &s, const QString &userId, const Json &job, const Request &request, qint64 now) {
    const qint64 created = job.value("created_at", qint64(0));
    // The status is not stored but follows from the age alone. A job created at 10,000 ms is
    // queued up to 10,999, running from 11,000 and ready from 13,000.
    const qint64 age = now - created;
    Json view{{"id", job.value("id", std::string())}, {"created_at", isoAt(created).toStdString()}};
    if (age < 1'000) {
        view["status"] = "queued";
    } else if (age < mediaExportReadyAfterMs) {
        view["status"] = "running";
    } else {
        // Counted when the view is built, not when the job was started, so the figures follow
        // media added or removed since. COALESCE is needed because SUM over no rows gives NULL.
        const auto counts = s.store().row(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(byte_size), 0) FROM media WHERE user_id = ?"
                           " AND state = 'stored'"),
            {userId});
        const qint64 files = counts ? (*counts)[0].toLongLong() : 0;
        const qint64 bytes = counts ? (*counts)[1].toLongLong() : 0;
        view["status"] = "ready";
        view["file_count"] = files;
        const QString jobId = QString::fromStdString(job.value("id", std::string()));
        // The bytes are the sum of the media sizes, without the headers and directory the zip
        // adds.
        view["parts"] = Json::array(
            {Json{{"name", "pelarvinde-media-1.zip"},
                  {"bytes", bytes},
                  {"files", files},
                  {"url", (Service::baseUrl(request) + QStringLiteral("/me/exports/media/") + jobId +
                           QLatin1Char('/') + partName + QStringLiteral("?u=") + userId + QStringLiteral("&sig=") +
                           QString::fromLatin1(partSignature(s, userId, jobId)))
                              .toStdString()}}});
    }
    return view;
}

Json exportState(Service &s, const QString &userId, const Request &request) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json list = loadExports(s, userId);
    Json items = Json::array();
    // The newest first.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        items.push_back(jobView(s, userId, *it, request, now));
    Json out{{"items", items}};
    if (!list.empty()) {
        // The last element is the latest job, and it alone decides when a new one may start. The
        // field is left out once that time has passed.
        const qint64 nextFree = list.back().value("created_at", qint64(0)) + mediaExportEveryMs;
        if (nextFree > now) out["next_free_at"] = isoAt(nextFree).toStdString();
    }
    return out;
}

Reply startMediaExport(Call &c) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Starting a job only records it. No packing happens here; the zip is made each time the part
    // is fetched.
    Json list = loadExports(c.service, c.userId);
    if (!list.empty()) {
        const Json &last = list.back();
        const qint64 created = last.value("created_at", qint64(0));
        // This test must come before the daily one, whose span includes it. An age of 2,000 ms
        // gives 409, 3,000 ms gives 429 and 86,400,000 ms lets a new job start.
        if (now - created < mediaExportReadyAfterMs)
            return Reply::detail(409, QStringLiteral("A media export is already being prepared."));
        if (now - created < mediaExportEveryMs)
            return Reply::json(429,
                               Json{{"detail", "One media export a day."},
                                    {"next_free_at", isoAt(created + mediaExportEveryMs).toStdString()}});
    }
    const Json job{{"id", newId().toStdString()}, {"created_at", now}};
    list.push_back(job);
    storeExports(c.service, c.userId, list);
    // Passing the same now that was stored makes the age 0, so the answer reports the job as
    // queued.
    return Reply::json(202, jobView(c.service, c.userId, job, c.request, now));
}

// The ready job's one part: the account's stored media as a zip file.
Reply mediaExportPart(Call &c) {
    // The account comes from the address, not from c.userId, because this route is added without
    // sign-in. Nothing may be read for this account until the signature has been checked.
    const QString userId = c.request.queryValue(QStringLiteral("u"));
    const QString jobId = c.param("job");
    const QByteArray given = c.request.queryValue(QStringLiteral("sig")).toLatin1();
    // A wrong part name, a bad signature, an unknown job and a job not yet ready all get the same
    // 404, so the answer does not tell which it was.
    if (userId.isEmpty() || c.param("part") != partName ||
        !signatureMatches(partSignature(c.service, userId, jobId), given))
        return Reply::detail(404, QStringLiteral("Not found"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool ready = false;
    // An id that is not in the list leaves ready false, so a matching signature is not enough
    // without a recorded job.
    for (const Json &job : loadExports(c.service, userId))
        if (job.value("id", std::string()) == jobId.toStdString())
            ready = now - job.value("created_at", qint64(0)) >= mediaExportReadyAfterMs;
    if (!ready) return Reply::detail(404, QStringLiteral("Not found"));
    // Names and paths are collected here because the work step must not use the store or the Call.
    // Each entry is named after the media id plus an extension, such as an id followed by .jpg.
    auto sources = std::make_shared<QList<QPair<QByteArray, QString>>>();
    for (const Row &row : c.service.store().rows(
             QStringLiteral("SELECT id, content_type FROM media WHERE user_id = ? AND state = 'stored'"
                            " ORDER BY created_at"),
             {userId})) {
        const QString id = row[0].toString();
        sources->append({(id + QLatin1Char('.') + extensionOf(row[1].toString())).toUtf8(),
                         mediaPath(c.service, id)});
    }
    auto zip = std::make_shared<QByteArray>();
    // The files are read and packed off the service's loop; other clients are answered meanwhile.
    return deferTo(
        [sources, zip] {
            QList<QPair<QByteArray, QByteArray>> files;
            for (const auto &[name, path] : *sources) {
                QFile file(path);
                // A file that cannot be opened is left out and the rest are still packed, so the
                // archive may hold fewer files than file_count said.
                if (file.open(QIODevice::ReadOnly)) files.append({name, file.readAll()});
            }
            *zip = storedZip(files);
        },
        [zip] { return Reply::bytes(*zip, "application/zip"); });
}

} // namespace

void addExportRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/export"), exportArchive);
    r.add("GET", QStringLiteral("/me/exports/media"),
          [](Call &c) { return Reply::json(200, exportState(c.service, c.userId, c.request)); });
    r.add("POST", QStringLiteral("/me/exports/media"), startMediaExport);
    RouteOptions byAddress;
    // Applies to the part's address only. The other three handlers work on c.userId and so keep
    // the default options.
    byAddress.signedIn = false;
    r.add("GET", QStringLiteral("/me/exports/media/{job}/{part}"), mediaExportPart, byAddress);
}

} // namespace localservice
