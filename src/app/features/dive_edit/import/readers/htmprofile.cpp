/*
 * Turns an HTML table export into a dive profile, or into the JSON dump format that
 * enrichLibdcDump fills in. The bytes are decoded, cut by regular expressions into rows of plain
 * cell text, and the first row's headings decide which column holds what. Each later row that can
 * be read gives one point and perhaps some events, and its time is the base for a next row that
 * states only a step. The dump conversion runs that same parse and writes out its points and
 * events. Input that gives no usable profile yields an empty optional.
 */
#include "features/dive_edit/import/readers/htmprofile.h"

#include "api/json/jsonfull.h"
#include "data/inputlimits.h"
#include "features/dive_edit/import/readers/dumpprofile.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Tags may be in either case, and a row or cell may run over several lines, which a plain dot
// would not cross.
constexpr auto kTableFlags =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Exports write no-break spaces and other Unicode blanks; they separate like spaces.
const QRegularExpression &whiteRun() {
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Tags go before the entities are decoded, so that a written "&lt;5&gt;" stays as text and is not
// cut out as a tag. Each tag becomes a space, which keeps "12<br>bar" two words.
QString cellText(QString html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    html.replace(tag, QStringLiteral(" "));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(whiteRun(), QStringLiteral(" "));
    return html.trimmed();
}

QList<QStringList> tableRows(const QString &text) {
    // The word boundary keeps <track> from counting as a row, and in the next pattern <thead> from
    // counting as a cell.
    static const QRegularExpression row(QStringLiteral(R"(<tr\b[^>]*>(.*?)</tr>)"), kTableFlags);
    static const QRegularExpression cell(QStringLiteral(R"(<t[dh]\b[^>]*>(.*?)</t[dh]>)"), kTableFlags);
    QList<QStringList> rows;
    for (auto r = row.globalMatch(text); r.hasNext();) {
        const QString inner = r.next().captured(1);
        QStringList cells;
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells << cellText(c.next().captured(1));
        // Rows without cells are dropped, so the first row returned is the first one with a cell;
        // the parser takes it as the header.
        if (!cells.isEmpty()) rows << cells;
    }
    return rows;
}

// Finds the first heading that contains the word, so "depth" matches "depth [m]". The comparison
// is case-sensitive and expects lower-cased headings. The -1 for a missing column is a value
// cellAt accepts.
int columnIndex(const QStringList &header, const QString &word) {
    for (int i = 0; i < header.size(); ++i)
        if (header[i].contains(word)) return i;
    return -1;
}

// Takes a decimal comma and blanks between digits: "1 013,2" gives 1013.2. With both separators,
// "1.013,2" becomes "1.013.2", which is no number and gives none.
std::optional<double> parseNumber(const QString &cell) {
    QString text = cell.trimmed();
    text.remove(whiteRun());
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A NaN or infinity would turn into null in the dump.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads two forms. A clock in brackets is the elapsed time itself, and the number before it is
// ignored: "20 (1:05)" gives 65. Otherwise the first word is a whole number of seconds added to
// the previous time: "20" after 60 gives 80.
std::optional<qint64> parseElapsed(const QString &cell, qint64 previous) {
    static const QRegularExpression clock(QStringLiteral(R"(([0-9]+)\s*\(\s*([0-9]+)\s*:\s*([0-9]+)\s*\))"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (const auto m = clock.match(cell); m.hasMatch()) {
        bool minutesOk = false;
        bool secondsOk = false;
        const qint64 minutes = m.captured(2).toLongLong(&minutesOk);
        const qint64 seconds = m.captured(3).toLongLong(&secondsOk);
        // A clock beyond any real dive is read like one that is no number.
        if (!minutesOk || !secondsOk || minutes > kLongestDiveS / 60 || seconds > kLongestDiveS)
            return std::nullopt;
        // Both parts are bounded by now, so the sum cannot overflow, but together they may still
        // pass the limit.
        return withinLimit(minutes * 60 + seconds, kLongestDiveS);
    }
    // Splitting an empty text gives one empty word, so first() is valid and the conversion then
    // fails.
    const QStringList words = cell.trimmed().split(whiteRun());
    bool ok = false;
    const qint64 step = words.first().toLongLong(&ok);
    if (!ok || !withinLimit(step, kLongestDiveS)) return std::nullopt;
    return withinLimit(previous + step, kLongestDiveS);
}

// The "no ..." texts match by their beginning, while "n/a" and "-" must be the whole cell, so a
// remark that merely starts with a dash is kept.
bool isPlaceholder(const QString &text) {
    const QString t = text.trimmed().toLower();
    return t.startsWith(QLatin1String("no point")) || t.startsWith(QLatin1String("no memo")) ||
           t.startsWith(QLatin1String("no photo")) || t == QLatin1String("n/a") || t == QLatin1String("-");
}

// The pointer leads into the row, so it is valid only while the row lives unchanged. A missing
// column and a row that ends early both give null.
const QString *cellAt(const QStringList &row, int column) {
    if (column < 0 || column >= row.size()) return nullptr;
    return &row[column];
}

void maybeEvent(const QStringList &row, int column, const char *type, qint64 time,
                QList<DiveProfileEvent> &events) {
    const QString *cell = cellAt(row, column);
    if (!cell) return;
    const QString text = cell->trimmed();
    if (text.isEmpty() || isPlaceholder(text)) return;
    events.push_back({time, QString::fromLatin1(type), text});
}

} // namespace

// Bytes that are invalid in UTF-8 decode to the replacement character, as a lone 0xB0, the Latin-1
// degree sign, does. Latin-1 gives every byte a character, so the fallback cannot fail.
QString decodePelarvindeHtm(const QByteArray &bytes) {
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromLatin1(bytes);
}

namespace {

// Whether the bytes hold "[" + `word` + "]" in any ASCII case. The text is read as UTF-8
// or Latin-1, both of which keep these letters as single bytes, so a file without them
// cannot hold the headings: large dumps skip decoding.
bool holdsBracketedWord(const QByteArray &bytes, QByteArrayView word) {
    for (qsizetype at = bytes.indexOf('['); at >= 0; at = bytes.indexOf('[', at + 1)) {
        // The closing bracket would lie past the end, and for any later "[" even further, so the
        // search can stop.
        if (at + word.size() + 1 >= bytes.size()) return false;
        if (bytes.at(at + word.size() + 1) != ']') continue;
        bool same = true;
        // Only the file's byte is lowered, so the word must be given in lower case.
        for (qsizetype i = 0; i < word.size() && same; ++i)
            same = QChar::toLower(uint(uchar(bytes.at(at + 1 + i)))) == uint(uchar(word.at(i)));
        if (same) return true;
    }
    return false;
}

} // namespace

// Stricter than the parser, which needs only "depth" and "time" somewhere in the first row's
// headings: here the units must follow, after exactly one space.
bool looksLikePelarvindeHtmProfile(const QByteArray &bytes) {
    if (bytes.isEmpty()) return false;
    if (!holdsBracketedWord(bytes, "m") || !holdsBracketedWord(bytes, "sec")) return false;
    const QString text = decodePelarvindeHtm(bytes).toLower();
    return text.contains(QLatin1String("depth [m]")) && text.contains(QLatin1String("time [sec]"));
}

std::optional<DiveProfile> parsePelarvindeHtmProfile(const QByteArray &bytes) {
    const QList<QStringList> rows = tableRows(decodePelarvindeHtm(bytes));
    if (rows.size() < 2) return std::nullopt;
    QStringList header;
    for (const QString &cell : rows.first())
        header << cell.toLower();
    const int depthColumn = columnIndex(header, QStringLiteral("depth"));
    const int timeColumn = columnIndex(header, QStringLiteral("time"));
    if (depthColumn < 0 || timeColumn < 0) return std::nullopt;
    const int tempColumn = columnIndex(header, QStringLiteral("temp"));
    const int pressureColumn = columnIndex(header, QStringLiteral("pressure"));
    const int infoColumn = columnIndex(header, QStringLiteral("information"));
    const int warningColumn = columnIndex(header, QStringLiteral("warning"));
    const int alarmColumn = columnIndex(header, QStringLiteral("alarm"));
    const int tankColumn = columnIndex(header, QStringLiteral("tank"));

    DiveProfile profile;
    // Time of the last kept row: steps of "20" and "20" from the start give 20 and 40.
    qint64 previousTime = 0;
    std::optional<QString> previousTank;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        // Guards the two direct index accesses below; the optional columns go through cellAt
        // instead.
        if (row.size() <= std::max(depthColumn, timeColumn)) continue;
        const auto depth = parseNumber(row[depthColumn]);
        const auto time = parseElapsed(row[timeColumn], previousTime);
        // An unreadable row is skipped with its events and does not end the parse.
        if (!depth || !depthWithinLimit(*depth) || !time) continue;
        DiveProfilePoint point;
        point.t = *time;
        point.depthM = *depth;
        // An export writes 0 where the computer logged nothing.
        if (const QString *cell = cellAt(row, tempColumn))
            if (const auto v = parseNumber(*cell); v && *v != 0) point.tempC = v;
        if (const QString *cell = cellAt(row, pressureColumn))
            if (const auto v = parseNumber(*cell); v && *v != 0) point.pressureBar = v;
        profile.points.push_back(point);
        previousTime = *time;

        maybeEvent(row, infoColumn, "info", *time, profile.events);
        maybeEvent(row, warningColumn, "warning", *time, profile.events);
        maybeEvent(row, alarmColumn, "alarm", *time, profile.events);
        // An unset previousTank differs from any name, so the first tank is stored. Blanks and
        // placeholders leave it as it is: "T1", "-", "T1", "T2" gives one event, for "T2".
        if (const QString *cell = cellAt(row, tankColumn)) {
            const QString tank = cell->trimmed();
            if (!tank.isEmpty() && !isPlaceholder(tank) && tank != previousTank) {
                // The first tank is the one the dive starts on; only a change is an event.
                if (previousTank) profile.events.push_back({*time, QStringLiteral("info"), tank});
                previousTank = tank;
            }
        }
    }
    // Too many points refuse the whole profile; it is never cut short.
    if (profile.points.isEmpty() || profile.points.size() > kMostProfileSamples) return std::nullopt;
    profile.diveId = QStringLiteral("pending");
    profile.sampleCount = profile.points.size();
    profile.label = QStringLiteral("Pelarvinde");
    return profile;
}

std::optional<QByteArray> pelarvindeHtmToLibdcDump(const QByteArray &bytes) {
    const auto profile = parsePelarvindeHtmProfile(bytes);
    if (!profile || profile->points.isEmpty()) return std::nullopt;
    Json samples = Json::array();
    for (const DiveProfilePoint &p : profile->points) {
        Json s = Json::object();
        s["time_s"] = p.t;
        s["depth_m"] = p.depthM;
        // A missing reading gets no key, so it cannot be taken for a measured 0.
        if (p.tempC) s["temp_c"] = *p.tempC;
        if (p.pressureBar) s["pressure_bar"] = *p.pressureBar;
        samples.push_back(std::move(s));
    }
    Json events = Json::array();
    for (const DiveProfileEvent &e : profile->events) {
        Json o = Json::object();
        o["time_s"] = e.t;
        o["type"] = json::from(e.type);
        if (e.name) o["name"] = json::from(*e.name);
        events.push_back(std::move(o));
    }
    Json dive = Json::object();
    dive["samples"] = std::move(samples);
    dive["events"] = std::move(events);
    Json root = Json::object();
    // enrichLibdcDump knows a dump by this tag and would hand back the bytes unfilled without it.
    root["format"] = "pelarvinde.libdc/1";
    root["model"] = json::from(profile->label.value_or(QString()));
    root["dives"] = Json::array();
    root["dives"].push_back(std::move(dive));
    const std::string text = root.dump();
    // The dive written above holds only samples and events; this call adds the maximum depth,
    // duration and mean depth, and what the samples show of stop time and cylinder pressures.
    return enrichLibdcDump(QByteArray(text.data(), qsizetype(text.size())));
}
