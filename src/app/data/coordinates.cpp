#include "data/coordinates.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Marks as people paste them: the proper signs and the look-alikes that keyboards and
// word processors put in their place.
#define DEGREE_MARKS u"°º˚"
#define MINUTE_MARKS u"'′’‘´ʹ"
#define SECOND_MARKS u"\"″”“ʺ"
#define BLANK u"[\\s\\x{00A0}\\x{202F}]"
// A number ends where no digit and no decimal part follows; a comma or point that
// separates it from the next position ("22.5, 4°") is not part of it.
#define NOT_DEGREES u"(?!\\d|[.,]\\d|" BLANK "*[dD" DEGREE_MARKS "])"

const QString &degreeMarks() {
    static const QString marks = QString::fromUtf16(DEGREE_MARKS);
    return marks;
}

std::optional<LatLon> orderedLatLon(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return std::nullopt;
    double lat = *a;
    double lon = *b;
    if (std::abs(*a) > 90 && std::abs(*b) <= 90 && std::abs(*a) <= 180) std::swap(lat, lon);
    if (std::abs(lat) <= 90 && std::abs(lon) <= 180) return LatLon{lat, lon};
    return std::nullopt;
}

const QRegularExpression &dmsPattern() {
    // A hemisphere letter in front of the degrees ("S 33°51′"), else one behind them.
    // An S after the seconds number is its mark; without a seconds number an S or W is
    // the hemisphere (33°51′S lies south). A number followed by a degree mark starts the
    // next position, never the minutes or seconds of this one ("52°22′ 4°53′").
    static const QRegularExpression re(QString::fromUtf16(
        u"(?:(?<![A-Za-z])([NSEWnsew])" BLANK "*)?"
        "(-?\\d+(?:[.,]\\d+)?)" BLANK "*[dD" DEGREE_MARKS "]" BLANK "*(\\d+(?:[.,]\\d+)?" NOT_DEGREES
        ")?" BLANK "*[mM" MINUTE_MARKS "]?"
        "(?:" BLANK "*(\\d+(?:[.,]\\d+)?" NOT_DEGREES ")(?:" BLANK "*(?:''|[sS" SECOND_MARKS "]))?"
        "|" BLANK "*[" SECOND_MARKS "])?"
        "(?(1)|" BLANK "*([NSEWnsew])?)"));
    return re;
}

double dmsValue(const QRegularExpressionMatch &m) {
    const auto part = [&](int group) { return parseCoordNumber(m.captured(group)).value_or(0.0); };
    const double degrees = part(2);
    double value = std::abs(degrees) + part(3) / 60 + part(4) / 3600;
    if (degrees < 0) value = -value;
    const QString hemisphere = (m.hasCaptured(1) ? m.captured(1) : m.captured(5)).toUpper();
    if (hemisphere == u"S" || hemisphere == u"W")
        value = -std::abs(value);
    else if (hemisphere == u"N" || hemisphere == u"E")
        value = std::abs(value);
    return value;
}

std::optional<LatLon> numbersOf(const QRegularExpressionMatch &m) {
    return orderedLatLon(parseCoordNumber(m.captured(1)), parseCoordNumber(m.captured(2)));
}

} // namespace

QString formatCoord(double degrees, int fractionDigits) {
    return QString::number(degrees, 'f', fractionDigits);
}

QString formatCoordField(const QString &text, bool latitude) {
    const auto value = parseCoordNumber(text);
    if (!value || std::abs(*value) > (latitude ? 90 : 180)) return text;
    return formatCoord(*value);
}

std::optional<double> parseCoordNumber(const QString &input) {
    static const QRegularExpression blanks(QString::fromUtf16(BLANK));
    static const QRegularExpression number(QStringLiteral(R"(^[-+]?(\d+([.,]\d*)?|[.,]\d+)$)"));
    QString text = input.trimmed().remove(blanks).replace(QChar(u'\u2212'), QLatin1Char('-'));
    if (!text.isEmpty() && degreeMarks().contains(text.back())) text.chop(1);
    if (!number.match(text).hasMatch()) return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('+'))) text.remove(0, 1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

bool looksLikeCoordPair(const QString &input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return false;
    if (text.contains(QLatin1Char('@'))) return true;
    static const QRegularExpression query(QStringLiteral("[?&](q|ll|sll)="),
                                          QRegularExpression::CaseInsensitiveOption);
    if (query.match(text).hasMatch()) return true;
    qsizetype degrees = 0;
    for (const QChar c : text)
        degrees += degreeMarks().contains(c) ? 1 : 0;
    if (degrees >= 2) return true;
    static const QRegularExpression twoNumbers(
        QStringLiteral(R"(\d\s*[,;]\s+[-+]?\d|\d\s*;\s*[-+]?\d|\d\s+[-+]?\d)"));
    // Numbers told apart by a hemisphere letter between them ("33.85S 151.2E", "S33.85 E151.2").
    static const QRegularExpression byLetter(QStringLiteral(
        R"(\d\s*[NSEWnsew]\s*[,;]?\s*[NSEWnsew]?\s*[-+]?\d|\d\s*[,;]?\s+[NSEWnsew]\s*[-+]?\d)"));
    return twoNumbers.match(text).hasMatch() || byLetter.match(text).hasMatch();
}

std::optional<LatLon> parseLatLonPair(const QString &input) {
    // A pasted minus may be the typographic one; the patterns below know only "-".
    const QString text = input.trimmed().replace(QChar(u'\u2212'), QLatin1Char('-'));
    if (text.isEmpty()) return std::nullopt;

    static const QRegularExpression at(QStringLiteral(R"(@(-?\d+(?:[.,]\d+)?)\s*,\s*(-?\d+(?:[.,]\d+)?))"));
    if (const auto m = at.match(text); m.hasMatch()) return numbersOf(m);

    static const QRegularExpression query(
        QStringLiteral(R"([?&](?:q|ll|sll)=(-?\d+(?:[.,]\d+)?)\s*,\s*(-?\d+(?:[.,]\d+)?))"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = query.match(text); m.hasMatch()) return numbersOf(m);

    QList<double> dms;
    for (auto it = dmsPattern().globalMatch(text); it.hasNext() && dms.size() < 2;)
        dms << dmsValue(it.next());
    if (dms.size() == 2) return orderedLatLon(dms[0], dms[1]);

    static const QRegularExpression plain(QStringLiteral(R"(-?\d+(?:[.,]\d+)+|-?\d+)"));
    QList<double> numbers;
    for (auto it = plain.globalMatch(text); it.hasNext();) {
        if (const auto n = parseCoordNumber(it.next().captured())) numbers << *n;
    }
    if (numbers.size() < 2) return std::nullopt;
    double a = numbers[0];
    double b = numbers[1];
    // A letter on its own or glued to a number ("33.85S"), not one inside a word.
    static const QRegularExpression letter(QStringLiteral(R"((?<![A-Za-z])([NSnsEWew])(?![A-Za-z]))"));
    for (auto it = letter.globalMatch(text); it.hasNext();) {
        const QChar c = it.next().captured(1).at(0).toUpper();
        if (c == u'S')
            a = -std::abs(a);
        else if (c == u'N')
            a = std::abs(a);
        else if (c == u'W')
            b = -std::abs(b);
        else if (c == u'E')
            b = std::abs(b);
    }
    return orderedLatLon(a, b);
}

std::optional<CoordInput> readCoordInput(const QString &editedText, const QString &latitudeText,
                                         const QString &longitudeText) {
    if (looksLikeCoordPair(editedText)) {
        if (const auto pair = parseLatLonPair(editedText))
            return CoordInput{pair->latitude, pair->longitude, true};
    }
    const auto lat = parseCoordNumber(latitudeText);
    const auto lon = parseCoordNumber(longitudeText);
    if (lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180) return CoordInput{*lat, *lon, false};
    return std::nullopt;
}
