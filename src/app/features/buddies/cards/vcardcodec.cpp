#include "features/buddies/cards/vcardcodec.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace {

// A line break is written as "\n": a raw one would end the line and start a property.
QString escaped(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n')) ++i;
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Folds a content line so that no physical line exceeds 75 octets of UTF-8 (the space that
// starts a continuation counts); a character is never split across two lines.
QString folded(const QString &line) {
    constexpr int limit = 75;
    QString out;
    out.reserve(line.size() + line.size() / 60 * 3);
    int octets = 0;
    for (qsizetype i = 0; i < line.size();) {
        const bool pair = line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (octets + size > limit) {
            out += QStringLiteral("\r\n ");
            octets = 1;
        }
        out += line.mid(i, width);
        octets += size;
        i += width;
    }
    return out;
}

std::optional<QString> present(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> genderCode(const std::optional<QString> &sex) {
    if (!sex) return std::nullopt;
    const QString s = sex->trimmed().toLower();
    if (s == u"man" || s == u"m" || s == u"male") return QStringLiteral("M");
    if (s == u"vrouw" || s == u"f" || s == u"female") return QStringLiteral("F");
    if (s == u"anders" || s == u"o" || s == u"other") return QStringLiteral("O");
    return std::nullopt;
}

// One pass from left to right, so an escaped backslash before an "n" stays a backslash and
// an "n"; an escape the format does not define keeps its backslash.
QString unescaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char(',') || next == QLatin1Char(';') || next == QLatin1Char('\\')) {
            out += next;
        } else {
            out += c;
            out += next;
        }
    }
    return out;
}

QStringList splitSemi(const QString &value) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
        } else if (c == QLatin1Char(';')) {
            parts << unescaped(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts << unescaped(current);
    return parts;
}

int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

QString bytesAsText(const QByteArray &bytes, bool utf8) {
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        if (!decoder.hasError()) return text;
    }
    return QString::fromLatin1(bytes);
}

QString quotedPrintable(const QString &value, bool utf8) {
    QString out;
    QByteArray run;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('=') && i + 2 < value.size() && hexDigit(value.at(i + 1)) >= 0 && hexDigit(value.at(i + 2)) >= 0) {
            run += char(hexDigit(value.at(i + 1)) * 16 + hexDigit(value.at(i + 2)));
            i += 2;
            continue;
        }
        if (!run.isEmpty()) {
            out += bytesAsText(run, utf8);
            run.clear();
        }
        out += c;
    }
    if (!run.isEmpty()) out += bytesAsText(run, utf8);
    return out;
}

struct ContentLine {
    QString name;
    // Every value a parameter was given, over all its occurrences: phones repeat TYPE
    // ("TEL;type=WORK;type=VOICE"), and each occurrence adds to the others.
    QHash<QString, QStringList> params;
    QString value;      // unescaped, for every property but N and ADR
    QStringList parts;  // components, for N and ADR

    QString param(const QString &key) const { return params.value(key).join(QLatin1Char(',')); }
};

// Where the head of a content line ends: the first colon outside double quotes, since a
// quoted parameter value may hold one; -1 without such a colon.
qsizetype headEnd(const QString &line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (c == QLatin1Char(':') && !quoted) return i;
    }
    return -1;
}

// The head split at the semicolons outside double quotes.
QStringList headElements(const QString &head) {
    QStringList out;
    QString current;
    bool quoted = false;
    for (const QChar c : head) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

QString unquoted(const QString &value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

bool quotedPrintableHead(const QString &line) {
    const qsizetype colon = headEnd(line);
    return colon > 0 && line.left(colon).toUpper().contains(QStringLiteral("QUOTED-PRINTABLE"));
}

std::optional<ContentLine> splitLine(const QString &line) {
    const qsizetype colon = headEnd(line);
    if (colon <= 0) return std::nullopt;
    const QString head = line.left(colon);
    const QString raw = line.mid(colon + 1);
    QStringList elements = headElements(head);
    QString &name = elements.first();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0 && name.left(dot).toLower().startsWith(QStringLiteral("item"))) name = name.mid(dot + 1);
    ContentLine out;
    out.name = name.toUpper();
    for (qsizetype i = 1; i < elements.size(); ++i) {
        const QString &p = elements.at(i);
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.params[p.left(eq).toUpper()] << unquoted(p.mid(eq + 1));
        else
            out.params[p.toUpper()] << QStringLiteral("1");
    }
    QString value = raw;
    if (head.toUpper().contains(QStringLiteral("QUOTED-PRINTABLE"))) {
        const QString charset = out.param(QStringLiteral("CHARSET")).trimmed().toLower();
        value = quotedPrintable(value, charset == u"utf-8" || charset == u"utf8");
        // An encoded line break ("=0D=0A") is a line break of the field, not stray CR and LF.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    value = value.trimmed();
    if (out.name == u"N" || out.name == u"ADR")
        out.parts = splitSemi(value);
    else
        out.value = unescaped(value);
    // A phone written as a URI ("TEL;VALUE=uri:tel:+33...") is the number after "tel:".
    if (out.name == u"TEL" && out.value.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        out.value = out.value.mid(4).trimmed();
    return out;
}

std::optional<QDate> parseDay(const QString &value) {
    const QString v = value.trimmed();
    static const QRegularExpression eightDigits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})"));
    const auto m = eightDigits.match(v);
    if (m.hasMatch()) {
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        // Out-of-range months and days roll over as calendar arithmetic does.
        const QDate first(year + (month - 1) / 12 - (month < 1 ? 1 : 0), ((month - 1) % 12 + 12) % 12 + 1, 1);
        if (!first.isValid()) return std::nullopt;
        return first.addDays(day - 1);
    }
    const QString datePart = v.section(QLatin1Char('T'), 0, 0);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!iso.match(datePart).hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(datePart, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QString> blank(const std::optional<QString> &value) { return present(value); }

std::optional<BuddyCard> parseCard(const QStringList &lines) {
    std::optional<QString> fn, family, given, email, phone, phoneWork, street, city, country, url, cert, certNumber,
        sex;
    std::optional<QDate> birthday;
    for (const QString &line : lines) {
        const auto content = splitLine(line);
        if (!content) continue;
        const QString &name = content->name;
        const QString &value = content->value;
        if (name == u"FN") {
            fn = value;
        } else if (name == u"N") {
            family = content->parts.size() >= 1 ? std::optional<QString>(content->parts.at(0)) : std::nullopt;
            given = content->parts.size() >= 2 ? std::optional<QString>(content->parts.at(1)) : std::nullopt;
        } else if (name == u"EMAIL") {
            if (!email) email = value;
        } else if (name == u"TEL") {
            const bool work = content->param(QStringLiteral("TYPE")).toUpper().contains(QStringLiteral("WORK"));
            if (work && !phoneWork) phoneWork = value;
            if (!work && !phone) phone = value;
        } else if (name == u"ADR") {
            const QStringList &parts = content->parts;
            if (!street && parts.size() >= 3) street = parts.at(2);
            if (!city && parts.size() >= 4) city = parts.at(3);
            if (!country && parts.size() >= 7) country = parts.at(6);
        } else if (name == u"URL") {
            if (!url) url = value;
        } else if (name == u"BDAY") {
            if (!birthday) birthday = parseDay(value);
        } else if (name == u"GENDER" || name == u"X-PELARVINDE-SEX") {
            if (!sex) {
                const QString code = value.trimmed().toUpper();
                if (code == u"M") sex = QStringLiteral("Man");
                else if (code == u"F") sex = QStringLiteral("Vrouw");
                else if (code == u"O") sex = QStringLiteral("Anders");
            }
        } else if (name == u"TITLE") {
            if (!cert) cert = value;
        } else if (name == u"X-PELARVINDE-CERT") {
            cert = value;
        } else if (name == u"X-PELARVINDE-CERT-NUMBER") {
            certNumber = value;
        } else if (name == u"NOTE") {
            if (!cert && !value.trimmed().isEmpty() && value.size() <= 80) cert = value.trimmed();
        }
    }
    BuddyCard card;
    const QString fullName = fn ? fn->trimmed() : QString();
    if (!fullName.isEmpty()) {
        card.name = fullName;
    } else {
        QStringList words;
        if (given && !given->trimmed().isEmpty()) words << given->trimmed();
        if (family && !family->trimmed().isEmpty()) words << family->trimmed();
        const QString joined = words.join(QLatin1Char(' '));
        if (!joined.isEmpty()) card.name = joined;
    }
    if (!card.hasName()) return std::nullopt;
    card.email = blank(email);
    card.phone = blank(phone);
    card.phoneWork = blank(phoneWork);
    card.address = blank(street);
    card.city = blank(city);
    card.country = blank(country);
    card.website = blank(url);
    card.certification = blank(cert);
    card.certNumber = blank(certNumber);
    card.birthday = birthday;
    card.sex = sex;
    return card;
}

} // namespace

QString encodeVCard(const BuddyCard &card) {
    QStringList lines;
    lines << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:3.0")
          << QStringLiteral("PRODID:-//Pelarvinde//iCard//NL");
    const QString name = card.name ? card.name->trimmed() : QString();
    lines << QStringLiteral("FN:") + escaped(name);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = name.split(spaces, Qt::SkipEmptyParts);
    QString family, given;
    if (words.size() >= 2) {
        family = words.last();
        given = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
    } else {
        given = name;
    }
    lines << QStringLiteral("N:") + escaped(family) + QLatin1Char(';') + escaped(given) + QStringLiteral(";;;");
    if (const auto v = present(card.email)) lines << QStringLiteral("EMAIL;TYPE=INTERNET:") + escaped(*v);
    if (const auto v = present(card.phone)) lines << QStringLiteral("TEL;TYPE=CELL:") + escaped(*v);
    if (const auto v = present(card.phoneWork)) lines << QStringLiteral("TEL;TYPE=WORK:") + escaped(*v);
    const auto street = present(card.address);
    const auto city = present(card.city);
    const auto country = present(card.country);
    if (street || city || country)
        lines << QStringLiteral("ADR;TYPE=HOME:;;") + escaped(street.value_or(QString())) + QLatin1Char(';')
                     + escaped(city.value_or(QString())) + QStringLiteral(";;;") + escaped(country.value_or(QString()));
    if (const auto v = present(card.website)) lines << QStringLiteral("URL:") + escaped(*v);
    if (card.birthday && card.birthday->isValid())
        lines << QStringLiteral("BDAY:%1-%2-%3")
                     .arg(card.birthday->year(), 4, 10, QLatin1Char('0'))
                     .arg(card.birthday->month(), 2, 10, QLatin1Char('0'))
                     .arg(card.birthday->day(), 2, 10, QLatin1Char('0'));
    // GENDER belongs to vCard 4.0; a 3.0 card carries the sex as a property of its own.
    if (const auto code = genderCode(card.sex)) lines << QStringLiteral("X-PELARVINDE-SEX:") + *code;
    if (const auto v = present(card.certification)) {
        lines << QStringLiteral("X-PELARVINDE-CERT:") + escaped(*v);
        lines << QStringLiteral("TITLE:") + escaped(*v);
    }
    if (const auto v = present(card.certNumber)) lines << QStringLiteral("X-PELARVINDE-CERT-NUMBER:") + escaped(*v);
    lines << QStringLiteral("END:VCARD");
    QString out;
    for (const QString &line : lines)
        out += folded(line) + QStringLiteral("\r\n");
    return out;
}

QList<BuddyCard> parseVCards(const QString &input) {
    QString text = input;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line that begins with a space or a tab continues the one before; so does any line
    // after a quoted-printable line that ends in "=" (a soft line break).
    QStringList unfolded;
    bool softBreak = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!unfolded.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))))
            unfolded.last() += line.mid(1);
        else if (softBreak)
            unfolded.last() += line;
        else
            unfolded << line;
        QString &current = unfolded.last();
        softBreak = current.endsWith(QLatin1Char('=')) && quotedPrintableHead(current);
        if (softBreak) current.chop(1);
    }
    QList<BuddyCard> cards;
    bool inside = false;
    QStringList gathered;
    for (const QString &rawLine : unfolded) {
        qsizetype end = rawLine.size();
        while (end > 0 && rawLine.at(end - 1).isSpace()) --end;
        const QString line = rawLine.left(end);
        if (line.compare(QStringLiteral("BEGIN:VCARD"), Qt::CaseInsensitive) == 0) {
            inside = true;
            gathered.clear();
        } else if (line.compare(QStringLiteral("END:VCARD"), Qt::CaseInsensitive) == 0) {
            if (inside) {
                if (auto card = parseCard(gathered)) cards << *card;
            }
            inside = false;
            gathered.clear();
        } else if (inside && !line.isEmpty()) {
            gathered << line;
        }
    }
    return cards;
}

QString decodeCardFile(const QByteArray &bytes) { return bytesAsText(bytes, true); }

QByteArray encodeCardFile(const QString &text) { return text.toUtf8(); }

BuddyCard buddyCardFromFiche(const BuddyCardFields &f) {
    BuddyCard card;
    card.name = f.name;
    card.email = f.email;
    card.phone = f.phone;
    card.phoneWork = f.phoneWork;
    card.address = f.address;
    card.city = f.city;
    card.country = f.country;
    card.website = f.website;
    card.certification = f.certification;
    card.certNumber = f.certNumber;
    card.birthday = f.birthday;
    card.sex = f.sex;
    return card;
}
