/*
 * Keeps an in-memory store and its copy on disk in step. A change method alters m_inner first,
 * then waits in persist, which gathers changes made close together into one PendingWrite; runWrite
 * puts them on disk as a whole new state or as added journal lines, then resumes the waiting
 * callers. load goes the other way, reading the state and replaying the journal into m_inner. Each
 * change name passed to journalLine therefore needs its branch in replayLine. load has to complete
 * before the first change, because the first write replaces the state file with whatever m_inner
 * holds.
 */
#include "offline/fileofflinestore.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/privatefiles.h"
#include "data/jsonparse.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Only the file name goes into the message, so the folder it lies in is not shown.
[[noreturn]] void fail(const QString &what, const QString &path) {
    throw std::runtime_error((what + QStringLiteral(" ") + QFileInfo(path).fileName()).toStdString());
}

// Written, flushed and synced, so that what a rename makes visible is complete.
void writeSynced(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!openPrivate(file, QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot open"), path);
    // A short write counts as a failure. The flush hands Qt's own buffer to the system first,
    // because fsync only covers what the system has already been given.
    if (file.write(bytes) != bytes.size() || !file.flush()) fail(QStringLiteral("cannot write"), path);
    if (::fsync(file.handle()) != 0) fail(QStringLiteral("cannot sync"), path);
    file.close();
}

// Syncing a file does not make its directory entry durable, so a new or renamed file needs this as
// well. It is best effort: a folder that cannot be opened or synced does not fail the write.
void syncFolder(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Smallest journal that is folded into the state, whatever the state's size.
constexpr qint64 journalFloor = 256 * 1024;

// Names the state text a journal follows: its length and a 64-bit hash of its bytes.
QByteArray journalBaseLine(const QByteArray &text) {
    // The length is mixed into the start value, then whole 8-byte words are hashed and the
    // remaining bytes one by one: 20 bytes take two word rounds and four byte rounds. Words are
    // read as little endian so that the result does not depend on the machine. replayJournal
    // compares the finished line byte for byte, so any change to the hash or the format makes
    // existing journals count as belonging to another state.
    quint64 h = 0xcbf29ce484222325ULL ^ quint64(text.size());
    const uchar *p = reinterpret_cast<const uchar *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        h ^= qFromLittleEndian<quint64>(p + i);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    for (; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return "{\"base\":\"" + QByteArray::number(h, 16) + "\",\"size\":" + QByteArray::number(n) + "}";
}

// One journal line: a change, named by its first member, and what it needs.
QByteArray journalLine(const char *change, Json value) {
    Json entry = Json::object();
    entry[change] = std::move(value);
    return json::dump(entry);
}

// replayLine takes the first member as the name of the change, so the change is inserted before
// its companion and Json has to keep insertion order. Sorted keys would put "error" ahead of
// "failed" and the line would not be recognised.
QByteArray journalLine(const char *change, Json value, const char *with, Json second) {
    Json entry = Json::object();
    entry[change] = std::move(value);
    entry[with] = std::move(second);
    return json::dump(entry);
}

Json rowsJson(const QList<JsonBox> &rows) {
    Json out = Json::array();
    for (const auto &row : rows)
        out.push_back(row.get());
    return out;
}

// The reverse of rowsJson. The JsonReadError thrown for a malformed row is caught in
// replayJournal, which ends the replay at that line.
QList<JsonBox> boxesOf(const Json &rows) {
    if (!rows.is_array()) throw JsonReadError("rows are not a list");
    QList<JsonBox> out;
    out.reserve(qsizetype(rows.size()));
    for (const auto &row : rows) {
        if (!row.is_object()) throw JsonReadError("a row is not an object");
        out << JsonBox(row);
    }
    return out;
}

QString textOf(const Json &value) {
    if (!value.is_string()) throw JsonReadError("not a text");
    return json::text(value);
}

// Null stands for "no value", matching what json::orNull is used for on the writing side; a value
// that is neither null nor text is still an error.
std::optional<QString> textOrNone(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return textOf(value);
}

// The result refers into the entry and is valid only as long as the entry is.
const Json &second(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end()) throw JsonReadError("a journal line lacks a member");
    return *it;
}

} // namespace

FileOfflineStore::FileOfflineStore(QString directory, QString root)
    : m_dir(std::move(directory))
    , m_root(std::move(root)) {}

FileOfflineStore::~FileOfflineStore() = default;

QString FileOfflineStore::stateFile() const {
    return m_dir + QStringLiteral("/state.json");
}

QString FileOfflineStore::tmpFile() const {
    return m_dir + QStringLiteral("/state.json.tmp");
}

QString FileOfflineStore::blobDir() const {
    return m_dir + QStringLiteral("/blobs");
}

QString FileOfflineStore::journalFile() const {
    return m_dir + QStringLiteral("/state.json.journal");
}

QCoro::Task<> FileOfflineStore::load() {
    const auto keep = shared_from_this();
    if (m_loaded) co_return;
    const bool haveState = QFileInfo::exists(stateFile());
    // With no state file, a leftover temporary file is tried instead: if it reads cleanly, its
    // content is taken over as the state.
    const QString path = haveState ? stateFile() : tmpFile();
    if (!QFileInfo::exists(path)) {
        m_loaded = true;
        co_return;
    }
    QFile file(path);
    // A file that is there but cannot be read must not be overwritten by an empty state.
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read"), path);
    const QByteArray text = file.readAll();
    file.close();
    const bool clean = readStateFile(text, m_inner);
    m_loaded = true;
    if (!clean && !haveState) {
        // Only a write that never finished leaves the temporary file alone; it held
        // nothing that was confirmed.
        m_inner.clearNow();
        co_return;
    }
    // The journal is replayed even when parts of the state were skipped, since its base line is
    // checked against the text as read, not against what could be understood. m_wholeWriteDue
    // stays true after loading, so the first write folds the replayed lines into a new state.
    if (haveState) replayJournal(text);
    if (clean) co_return;
    keepDamagedCopy(path);
    m_damaged = true;
}

void FileOfflineStore::keepDamagedCopy(const QString &file) {
    const QString stamp = QDateTime::fromMSecsSinceEpoch(platform::clock().nowMs(), Qt::UTC)
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString copy = file + QStringLiteral(".damaged-") + stamp;
    // QFile::copy refuses to overwrite, so a name already taken gets a counter: the second copy
    // with the same stamp ends in "-2", the third in "-3".
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = file + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // Without the copy the next write would replace the only one.
    if (!QFile::copy(file, copy)) fail(QStringLiteral("cannot keep a copy of"), file);
}

// The caller has already changed m_inner. Lines are queued in the order of the calls, which is the
// order replay must follow, and one call without a line turns the whole shared write into a state
// write. If the write fails, its error is thrown to every caller waiting on it, while their
// changes stay in m_inner.
QCoro::Task<> FileOfflineStore::persist(std::optional<QByteArray> journalLine) {
    const auto keep = shared_from_this();
    std::shared_ptr<PendingWrite> write = m_next;
    if (!write) {
        write = m_next = std::make_shared<PendingWrite>();
        // The timer holds the write but only a weak reference to the store, so the timer itself
        // does not prolong the store's life; the waiting coroutines do that through their own
        // shared pointers.
        QTimer::singleShot(0, [weak = weak_from_this(), write] {
            if (const auto self = weak.lock()) self->runWrite(write);
        });
        // The loop may stop before it gets to the write: the program is closing.
        if (!m_writesBeforeQuit && QCoreApplication::instance()) {
            m_writesBeforeQuit = true;
            // Running the pending write here is compatible with its timer: if the timer still
            // fires afterwards, runWrite finds the write done and returns.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [weak = weak_from_this()] {
                                 const auto self = weak.lock();
                                 if (const auto pending = self ? self->m_next : nullptr)
                                     self->runWrite(pending);
                             });
        }
    }
    if (journalLine)
        write->journal << *journalLine;
    else
        write->whole = true;
    // Named: GCC 12 destroys a braced temporary in a co_await twice.
    WriteAwaiter awaiter{write};
    co_await awaiter;
}

void FileOfflineStore::runWrite(const std::shared_ptr<PendingWrite> &write) {
    if (write->done) return;
    const auto keep = shared_from_this();
    // Detached before anything is written, so that a change made by a resumed waiter starts a new
    // write instead of joining one that is already finished.
    if (m_next == write) m_next.reset();
    if (!write->skip) {
        try {
            // With a 10 KB state the limit is the floor, 262144 bytes. A journal of 262000 bytes
            // still takes a 100-byte line, which counts as 101 with its newline and makes 262101;
            // a second such line would make 262202, so the state is rewritten instead.
            qint64 lines = 0;
            for (const auto &line : write->journal)
                lines += line.size() + 1;
            // Once the journal is as large as the state, rewriting the state is cheaper
            // than reading the journal back.
            const bool whole = write->whole || m_wholeWriteDue ||
                               m_journalBytes + lines > std::max<qint64>(journalFloor, m_stateBytes);
            if (whole)
                writeState();
            else
                appendJournal(write->journal);
        } catch (...) {
            // A failed append may leave half a line behind, and replay would stop there and lose
            // whatever was appended after it. The next write is therefore a whole one, which also
            // picks up the failed changes because m_inner still holds them.
            m_wholeWriteDue = true;
            write->error = std::current_exception();
        }
    }
    // Set before resuming, so the write cannot run twice. A skipped write also gets here and its
    // waiters continue without an error.
    write->done = true;
    const auto waiters = std::move(write->waiters);
    for (const auto waiter : waiters)
        waiter.resume();
}

void FileOfflineStore::writeState() {
    if (!makePrivateFolder(m_dir)) fail(QStringLiteral("cannot create"), m_dir);
    const QByteArray text = m_writer.text(m_inner);
    writeSynced(tmpFile(), text);
    // A rename within one folder replaces the old state at once: whatever moment a crash
    // hits, the state is the old one or the new one, never part of either.
    if (std::rename(QFile::encodeName(tmpFile()).constData(), QFile::encodeName(stateFile()).constData()) !=
        0)
        throw std::runtime_error(std::string("cannot replace state.json: ") + std::strerror(errno));
    // The rename has to be durable before the journal is removed; otherwise a crash could bring
    // back the old state without the changes its journal held.
    syncFolder(m_dir);
    // The journal now describes an older state; it is ignored even if this removal is
    // lost, because it names the state text it follows.
    QFile::remove(journalFile());
    // From here on the journal follows exactly the text just written. The zero size makes the next
    // appendJournal start a fresh file.
    m_journalBase = journalBaseLine(text);
    m_journalBytes = 0;
    m_stateBytes = text.size();
    m_wholeWriteDue = false;
}

void FileOfflineStore::appendJournal(const QList<QByteArray> &lines) {
    // A size of zero means no line follows the current state yet. The file is then truncated,
    // which also disposes of an old journal whose removal failed, and begins with the base line
    // that ties it to the state.
    const bool starting = m_journalBytes == 0;
    QFile file(journalFile());
    if (!openPrivate(file, starting ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
        fail(QStringLiteral("cannot open"), journalFile());
    QByteArray text;
    if (starting) text = m_journalBase + '\n';
    for (const auto &line : lines)
        text += line + '\n';
    if (file.write(text) != text.size() || !file.flush()) fail(QStringLiteral("cannot write"), journalFile());
    if (::fsync(file.handle()) != 0) fail(QStringLiteral("cannot sync"), journalFile());
    file.close();
    // Only a newly created file needs its directory entry synced; later appends change the content
    // alone.
    if (starting) syncFolder(m_dir);
    // Counted only after the sync and including the base line, so it matches the size of the file.
    m_journalBytes += text.size();
}

void FileOfflineStore::replayJournal(const QByteArray &stateText) {
    QFile file(journalFile());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A different base line means the journal belongs to another state text, whose changes must
    // not be applied to this one.
    if (lines.isEmpty() || lines.first() != journalBaseLine(stateText)) return;
    // The text ends with a newline, so splitting leaves an empty last element: "base\nA\nB\n"
    // gives base, A, B and "". That empty element is no JSON object and ends the loop like a cut
    // line does.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A line cut short by a crash can only be the last one: nothing was confirmed
        // before its sync.
        Json entry;
        if (!parseJsonText(lines[i], entry, kJsonStoredMaxDepth) || !entry.is_object() || entry.empty())
            break;
        try {
            if (!replayLine(entry)) break;
        } catch (const JsonReadError &) {
            break;
        }
    }
}

// Members are read in full before m_inner is touched, so a line rejected here by a false result or
// a JsonReadError has changed nothing. Replay stops at such a line because later ones may build on
// it.
bool FileOfflineStore::replayLine(const Json &entry) {
    const std::string &change = entry.begin().key();
    const Json &value = entry.begin().value();
    if (change == "done") {
        m_inner.removeOpNow(textOf(value));
    } else if (change == "dive") {
        if (!value.is_object()) return false;
        m_inner.upsertDiveNow(DiveListItem::fromJson(value));
    } else if (change == "op") {
        bool clean = true;
        // Unlike the state file, where damaged parts may be skipped, an operation that does not
        // read cleanly is refused. It is then added as recorded rather than enqueued anew.
        std::optional<OutboxOp> op = value.is_object() ? readStateOp(value, clean) : std::nullopt;
        if (!op || !clean) return false;
        m_inner.appendLoaded(std::move(*op));
    } else if (change == "pending") {
        m_inner.setPendingNow(textOf(value));
    } else if (change == "failed") {
        m_inner.setFailedNow(textOf(value), textOrNone(second(entry, "error")));
    } else if (change == "drop_dive") {
        m_inner.removeDiveNow(textOf(value));
    } else if (change == "retarget") {
        m_inner.retargetNow(textOf(value), textOf(second(entry, "to")));
    } else if (change == "buddy") {
        m_inner.replaceBuddyIdNow(textOf(value), textOrNone(second(entry, "to")));
    } else if (change == "known_buddies") {
        QSet<QString> known;
        const Json &ids = second(entry, "ids");
        if (!ids.is_array()) return false;
        for (const auto &id : ids)
            known.insert(textOf(id));
        m_inner.keepKnownBuddiesNow(textOf(value), known);
    } else if (change == "amend") {
        const Json &changes = second(entry, "changes");
        if (!changes.is_object()) return false;
        m_inner.amendPayloadNow(textOf(value), changes);
    } else if (change == "dives") {
        if (!value.is_array()) return false;
        QList<DiveListItem> rows;
        rows.reserve(qsizetype(value.size()));
        for (const auto &row : value)
            rows << DiveListItem::fromJson(row);
        m_inner.replaceDivesNow(rows);
    } else if (change == "sites") {
        m_inner.replaceSitesNow(boxesOf(value));
    } else if (change == "buddies") {
        m_inner.replaceBuddiesNow(boxesOf(value));
    } else {
        // Written by a newer version: what follows may depend on it.
        return false;
    }
    return true;
}

void FileOfflineStore::writeBlob(const QString &name, const QByteArray &bytes) {
    if (!makePrivateFolder(blobDir())) fail(QStringLiteral("cannot create"), blobDir());
    writeSynced(blobDir() + QLatin1Char('/') + name, bytes);
}

void FileOfflineStore::deleteBlobs(const QStringList &names) {
    for (const auto &name : names)
        if (isSafePathSegment(name)) QFile::remove(blobDir() + QLatin1Char('/') + name);
}

// If the blob cannot be written, the operation is taken out of m_inner again and the error reaches
// the caller, so no operation is left without its bytes. Dereferencing bytes relies on enqueueNow
// setting a file name only when bytes were given.
QCoro::Task<OutboxOpRef> FileOfflineStore::enqueue(QString targetId, OutboxKind kind, JsonBox payload,
                                                   std::optional<QByteArray> bytes) {
    const auto keep = shared_from_this();
    const OutboxOpRef op = m_inner.enqueueNow(targetId, kind, std::move(payload), bytes);
    if (op->fileName) {
        // The blob is on disk before any state names it; its bytes are then read back
        // from there instead of being held in memory.
        try {
            writeBlob(*op->fileName, *bytes);
        } catch (...) {
            m_inner.removeOpNow(op->id);
            throw;
        }
        m_inner.dropBlob(*op->fileName);
    }
    co_await persist(journalLine("op", stateOpJson(*op)));
    co_return op;
}

QCoro::Task<> FileOfflineStore::markPending(QString opId) {
    const auto keep = shared_from_this();
    m_inner.setPendingNow(opId);
    co_await persist(journalLine("pending", json::from(opId)));
}

QCoro::Task<> FileOfflineStore::markFailed(QString opId, std::optional<QString> error) {
    const auto keep = shared_from_this();
    m_inner.setFailedNow(opId, error);
    co_await persist(journalLine("failed", json::from(opId), "error", json::orNull(error)));
}

QCoro::Task<> FileOfflineStore::markDone(QString opId) {
    const auto keep = shared_from_this();
    const QStringList blobs = m_inner.removeOpNow(opId);
    co_await persist(journalLine("done", json::from(opId)));
    // Only once no state on disk names them: a crash before this leaves a stray file,
    // never an operation whose bytes are gone.
    deleteBlobs(blobs);
}

QCoro::Task<> FileOfflineStore::upsertDive(DiveListItem row) {
    const auto keep = shared_from_this();
    m_inner.upsertDiveNow(row);
    co_await persist(journalLine("dive", row.toJson()));
}

QCoro::Task<> FileOfflineStore::removeDive(QString diveId) {
    const auto keep = shared_from_this();
    m_inner.removeDiveNow(diveId);
    co_await persist(journalLine("drop_dive", json::from(diveId)));
}

QCoro::Task<> FileOfflineStore::retargetDiveId(QString oldId, QString newId) {
    const auto keep = shared_from_this();
    m_inner.retargetNow(oldId, newId);
    co_await persist(journalLine("retarget", json::from(oldId), "to", json::from(newId)));
}

// The journal gets the rows as they were passed in, not the resulting content of m_inner, because
// replay hands them to replaceDivesNow again. replaceSites and replaceBuddies work the same way.
QCoro::Task<> FileOfflineStore::replaceDives(QList<DiveListItem> rows) {
    const auto keep = shared_from_this();
    m_inner.replaceDivesNow(rows);
    Json given = Json::array();
    for (const auto &row : rows)
        given.push_back(row.toJson());
    co_await persist(journalLine("dives", std::move(given)));
}

QCoro::Task<> FileOfflineStore::replaceSites(QList<JsonBox> rows) {
    const auto keep = shared_from_this();
    m_inner.replaceSitesNow(rows);
    co_await persist(journalLine("sites", rowsJson(rows)));
}

QCoro::Task<> FileOfflineStore::replaceBuddies(QList<JsonBox> rows) {
    const auto keep = shared_from_this();
    m_inner.replaceBuddiesNow(rows);
    co_await persist(journalLine("buddies", rowsJson(rows)));
}

QCoro::Task<> FileOfflineStore::replaceBuddyId(QString oldId, std::optional<QString> newId) {
    const auto keep = shared_from_this();
    m_inner.replaceBuddyIdNow(oldId, newId);
    co_await persist(journalLine("buddy", json::from(oldId), "to", json::orNull(newId)));
}

// The line is written even when nothing changed. The order of ids in it is arbitrary, which does
// no harm because replay collects them into a set.
QCoro::Task<bool> FileOfflineStore::keepKnownBuddies(QString opId, QSet<QString> knownIds) {
    const auto keep = shared_from_this();
    const bool changed = m_inner.keepKnownBuddiesNow(opId, knownIds);
    Json ids = Json::array();
    for (const auto &id : knownIds)
        ids.push_back(json::from(id));
    co_await persist(journalLine("known_buddies", json::from(opId), "ids", std::move(ids)));
    co_return changed;
}

QCoro::Task<> FileOfflineStore::amendPayload(QString opId, JsonBox changes) {
    const auto keep = shared_from_this();
    m_inner.amendPayloadNow(opId, changes.get());
    co_await persist(journalLine("amend", json::from(opId), "changes", changes.get()));
}

QCoro::Task<std::optional<QByteArray>> FileOfflineStore::readBytes(OutboxOpRef op) const {
    if (!op || !op->fileName) co_return std::nullopt;
    // Bytes still held in memory come first; enqueue drops them once the blob is on disk, and from
    // then on the file is read. No bytes are returned when the file cannot be opened.
    if (auto bytes = m_inner.blob(*op->fileName)) co_return bytes;
    // A name from the state file is used only when it can name nothing but a blob.
    if (!isSafePathSegment(*op->fileName)) co_return std::nullopt;
    QFile file(blobDir() + QLatin1Char('/') + *op->fileName);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return file.readAll();
}

QCoro::Task<> FileOfflineStore::clear() {
    const auto keep = shared_from_this();
    m_inner.clearNow();
    if (m_next) {
        // A write that has not started would bring the folder back.
        m_next->skip = true;
        // Later changes must not join the skipped write, or they would never be saved. Its timer
        // still runs it and so releases the callers waiting on it.
        m_next.reset();
    }
    m_loaded = true;
    deleteFolder();
    // A journal went with the folder; whatever comes next starts a whole state again.
    m_wholeWriteDue = true;
    m_journalBytes = 0;
    co_return;
}

void FileOfflineStore::deleteFolder() {
    const QFileInfo folder(m_dir);
    if (folder.isSymLink()) {
        QFile::remove(m_dir); // the link only, never where it points
        return;
    }
    if (!folder.exists()) return;
    // Both sides are resolved through symbolic links before comparing. With root "/r", the folder
    // "/r/a" has parent "/r" and is deleted, while "/r/a/b" has parent "/r/a" and is kept.
    // canonicalFilePath gives an empty text for a missing path, hence the check on root.
    const QString parent = QFileInfo(folder.absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(m_root).canonicalFilePath();
    if (root.isEmpty() || parent != root || !folder.isDir()) {
        qWarning() << "offline store: not deleting a folder outside the offline root:" << m_dir;
        return;
    }
    QDir(m_dir).removeRecursively();
}
