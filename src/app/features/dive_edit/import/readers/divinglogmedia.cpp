/*
 * Collects from the disk the pictures that an SQL dump names for its dives. The text is searched
 * for table definitions and INSERT statements, which give column names and rows per table; picture
 * rows are then joined to logbook rows through LogID and ID, and their paths are resolved,
 * size-checked and recognised by content. Column positions come from the CREATE TABLE unless an
 * INSERT lists its own columns, so the definitions must be read first. The work runs on a pool
 * thread, and a format error travels back as text and is thrown again to the awaiting caller.
 */
#include "features/dive_edit/import/readers/divinglogmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace {

constexpr qint64 kMaxPictureBytes = 20'000'000;

using Columns = QHash<QString, QStringList>;
using InsertRow = QStringList;
using InsertRows = QHash<QString, QList<InsertRow>>;

std::optional<QString> tryUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work on conversion to QString, so hasError() has an answer only after this
    // line. Stateless makes a sequence cut off at the end an error instead of a remainder kept for
    // the next call.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Adds the column that a definition entry names, if it names one. The first word decides: "`LogID`
// int(11)" adds LogID, while "PRIMARY KEY (`ID`)" describes a key and adds nothing.
void maybeColumn(const QString &entry, QStringList &out) {
    static const QStringList notColumns{QStringLiteral("PRIMARY"),    QStringLiteral("KEY"),
                                        QStringLiteral("UNIQUE"),     QStringLiteral("INDEX"),
                                        QStringLiteral("CONSTRAINT"), QStringLiteral("FULLTEXT"),
                                        QStringLiteral("SPATIAL"),    QStringLiteral("CHECK")};
    static const QRegularExpression white(QStringLiteral("\\s"));
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty()) return;
    const qsizetype end = trimmed.indexOf(white);
    QString name = end < 0 ? trimmed : trimmed.left(end);
    name.remove(QLatin1Char('`'));
    if (name.isEmpty() || notColumns.contains(name.toUpper())) return;
    out << name;
}

// The column names of one definition, read from just after its opening parenthesis.
QStringList createColumnsAt(const QString &text, qsizetype from) {
    QStringList columns;
    QString entry;
    // Starts at 1 because the opening parenthesis has been passed. Commas split just at this
    // depth, so "`Depth` decimal(10,2), `ID` int)" gives Depth and ID, and the comma inside the
    // type splits nothing.
    int depth = 1;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // Quoted defaults and comments may hold commas and parentheses.
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == u'\\') ++i;
            continue;
        }
        if (c == u'(') {
            ++depth;
            entry += c;
        } else if (c == u')') {
            if (depth == 1) {
                maybeColumn(entry, columns);
                return columns;
            }
            --depth;
            entry += c;
        } else if (c == u',' && depth == 1) {
            maybeColumn(entry, columns);
            entry.clear();
        } else {
            entry += c;
        }
    }
    maybeColumn(entry, columns);
    return columns;
}

Columns createColumns(const QString &text) {
    static const QRegularExpression createTable(
        QStringLiteral(R"(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?`?(?<table>[A-Za-z0-9_]+)`?\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    Columns columns;
    for (auto it = createTable.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // The pattern ends with the opening parenthesis, so capturedEnd() is the position
        // createColumnsAt() expects. A second definition of a table replaces the first.
        QStringList names = createColumnsAt(text, m.capturedEnd());
        if (!names.isEmpty()) columns.insert(m.captured(u"table"), names);
    }
    return columns;
}

[[noreturn]] void unterminated() {
    throw DivingLogFormatError(QStringLiteral("Unterminated INSERT value list"));
}

// One parenthesised value list from just after its "("; `i` ends after its ")".
InsertRow parseRow(const QString &text, qsizetype &i) {
    // Whether a value was quoted is not recorded: (NULL, 'NULL') gives two equal texts. Blanks
    // outside quotes are dropped, those inside are kept.
    InsertRow values;
    QString value;
    bool quoted = false;
    while (i < text.size()) {
        const QChar c = text[i++];
        if (quoted) {
            if (c == u'\\' && i < text.size() && (text[i] == u'\\' || text[i] == u'\'')) {
                value += text[i++];
            } else if (c == u'\'' && i < text.size() && text[i] == u'\'') {
                value += c;
                ++i;
            } else if (c == u'\'') {
                quoted = false;
            } else {
                value += c;
            }
            continue;
        }
        if (c == u'\'') {
            quoted = true;
        } else if (c == u',') {
            values << value;
            value.clear();
        } else if (c == u')') {
            values << value;
            return values;
        } else if (!isBlank(c)) {
            value += c;
        }
    }
    unterminated();
}

void parseRows(const QString &text, qsizetype from, QList<InsertRow> &rows) {
    qsizetype i = from;
    while (i < text.size()) {
        // The end of the statement is looked for between rows; a semicolon or "--" inside a quoted
        // value is used up by parseRow().
        const QChar c = text[i];
        if (isBlank(c) || c == u',') {
            ++i;
        } else if (c == u';' || QStringView(text).mid(i).startsWith(u"--") ||
                   QStringView(text).mid(i).startsWith(u"INSERT")) {
            return;
        } else if (c == u'(') {
            ++i;
            rows << parseRow(text, i);
        } else {
            ++i;
        }
    }
}

InsertRows parseInserts(const QString &text, Columns &columns) {
    static const QRegularExpression insertInto(
        QStringLiteral(R"(INSERT\s+INTO\s+`?(?<table>[A-Za-z0-9_]+)`?(?:\s*\((?<cols>.*?)\))?\s*VALUES\s*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Several INSERTs into one table add to one list in text order, and that order is what gives a
    // dive its index.
    InsertRows rows;
    for (auto it = insertInto.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(u"table");
        const QString cols = m.captured(u"cols");
        if (!cols.trimmed().isEmpty()) {
            QStringList names;
            for (const QString &column : cols.split(QLatin1Char(',')))
                names << column.trimmed().remove(QLatin1Char('`'));
            // The list is kept per table, not per statement: the last one named applies to the
            // rows of earlier statements too.
            columns.insert(table, names);
        }
        parseRows(text, m.capturedEnd(), rows[table]);
    }
    return rows;
}

QStringList columnValues(const Columns &columns, const InsertRows &rows, const QString &table,
                         const QString &column) {
    const qsizetype at = columns.value(table).indexOf(column);
    QStringList out;
    if (at < 0) return out;
    for (const InsertRow &row : rows.value(table))
        if (at < row.size()) out << row[at].trimmed();
    return out;
}

// Recognises the format by its leading bytes, whatever the file is called. A WebP file has "RIFF",
// four bytes of length and then "WEBP", so 12 bytes are the fewest that can be judged for it.
std::optional<QString> imageType(const QByteArray &b) {
    if (b.size() < 12) return std::nullopt;
    // Plain char may be signed, and 137 or 255 would then never match without the cast.
    const auto u = [&](int i) { return quint8(b[i]); };
    if (u(0) == 137 && u(1) == 80 && u(2) == 78 && u(3) == 71) return QStringLiteral("image/png");
    if (u(0) == 255 && u(1) == 216 && u(2) == 255) return QStringLiteral("image/jpeg");
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
    return std::nullopt;
}

QString basename(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file a picture path names, or none. Relative paths stay inside the dump's folder,
// so a crafted dump cannot read files elsewhere, and never depend on the working folder.
std::optional<QString> resolvePath(const QString &raw, const QString &folder) {
    const QString path = raw.trimmed();
    if (path.isEmpty() || path.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return std::nullopt;
    if (QDir::isAbsolutePath(path)) {
        if (!QFileInfo(path).isFile()) return std::nullopt;
        return path;
    }
    if (folder.isEmpty()) return std::nullopt;
    if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return std::nullopt;
    const QString candidate = folder + QLatin1Char('/') + path;
    const QFileInfo info(candidate);
    if (!info.isFile()) return std::nullopt;
    // Canonical paths have symbolic links resolved, so a link inside the folder that leads out of
    // it fails the comparison below. They are empty for what does not exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    if (root.isEmpty() || target.isEmpty()) return std::nullopt;
    // The slash matters: without it "/dumps/ab/x.jpg" would count as inside "/dumps/a".
    if (!target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
        return std::nullopt;
    return candidate;
}

// At most one of the two is set. With neither there was no usable picture, which collect() counts
// as missing unless the path was blank.
struct Loaded {
    std::optional<LocalImportPhoto> photo;
    std::optional<UnreadableLocalPhoto> unreadable;
};

Loaded loadPhoto(const QString &raw, const QString &folder) {
    const auto path = resolvePath(raw, folder);
    if (!path) return {};
    QFile file(*path);
    const qint64 size = file.size();
    if (size < 1 || size > kMaxPictureBytes) return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, UnreadableLocalPhoto{*path, file.errorString()}};
    // One byte beyond the limit is asked for: a file that has grown past it since the size was
    // taken shows itself by filling that byte.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, UnreadableLocalPhoto{*path, file.errorString()}};
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes) return {};
    const auto type = imageType(bytes);
    if (!type) return {};
    return {LocalImportPhoto{bytes, basename(*path), *type}, std::nullopt};
}

DivingLogLocalMediaResult collect(const QByteArray &bytes, const QString &folder) {
    DivingLogLocalMediaResult result;
    if (bytes.size() < 20) return result;
    // Latin-1 gives every byte a character, so the fallback cannot fail.
    const QString text = tryUtf8(bytes).value_or(QString::fromLatin1(bytes));
    if (!text.contains(QLatin1String("DL_Pictures")) && !text.contains(QLatin1String("Scan1Path")))
        return result;
    Columns columns = createColumns(text);
    // Has to follow createColumns(), since column lists found here replace the defined ones in
    // `columns`.
    const InsertRows rows = parseInserts(text, columns);

    const QStringList diveIds =
        columnValues(columns, rows, QStringLiteral("DL_Logbook"), QStringLiteral("ID"));
    if (diveIds.isEmpty()) return result;
    // From a dive's ID to its row position: IDs 12 and 15 in that order give 0 and 1. A repeated
    // ID keeps the later position.
    QHash<QString, qint64> indexOf;
    for (qsizetype i = 0; i < diveIds.size(); ++i)
        indexOf.insert(diveIds[i], i);

    const QStringList pictureColumns = columns.value(QStringLiteral("DL_Pictures"));
    const qsizetype pathAt = pictureColumns.indexOf(QStringLiteral("Path"));
    const qsizetype logAt = pictureColumns.indexOf(QStringLiteral("LogID"));
    if (pathAt < 0 || logAt < 0) return result;
    for (const InsertRow &row : rows.value(QStringLiteral("DL_Pictures"))) {
        if (pathAt >= row.size() || logAt >= row.size()) continue;
        const auto dive = indexOf.constFind(row[logAt].trimmed());
        if (dive == indexOf.constEnd()) continue;
        Loaded loaded = loadPhoto(row[pathAt], folder);
        if (loaded.photo) {
            result.photosByDive[*dive] << *loaded.photo;
        } else if (loaded.unreadable) {
            result.unreadable << *loaded.unreadable;
        } else if (!row[pathAt].trimmed().isEmpty()) {
            ++result.missing;
        }
    }
    return result;
}

struct Outcome {
    DivingLogLocalMediaResult result;
    std::optional<QString> formatError;
};

} // namespace

qint64 DivingLogLocalMediaResult::embedded() const {
    qint64 total = 0;
    for (const auto &photos : photosByDive)
        total += photos.size();
    return total;
}

QCoro::Task<DivingLogLocalMediaResult> collectDivingLogLocalMedia(QByteArray bytes, QString folder) {
    // QPromise cannot be copied, so the pool's function and this coroutine share one.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    // Pictures of up to 20 MB each are read from disk; that stays off the UI thread.
    QThreadPool::globalInstance()->start([promise, bytes, folder] {
        Outcome outcome;
        try {
            outcome.result = collect(bytes, folder);
        } catch (const DivingLogFormatError &e) {
            outcome.formatError = e.message;
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.formatError) throw DivingLogFormatError(*outcome.formatError);
    co_return std::move(outcome.result);
}
