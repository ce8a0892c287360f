#include "data/dateformat.h"

#include "platform/localeprovider.h"
#include "platform/platformservices.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Qt has no date skeletons, so the locale's short and long patterns are cut down to the
// fields asked for. One token is a run of one field letter, or one literal character or
// quoted text.
struct Token {
    QString text;
    QChar field; // d, M or y; null for literal text
};

QList<Token> tokenize(const QString &format) {
    QList<Token> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format.at(end) == u'\'') {
                    if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, format.size());
            tokens.push_back({format.mid(i, end - i), QChar()});
            i = end;
        } else if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype end = i;
            while (end < format.size() && format.at(end) == c)
                ++end;
            tokens.push_back({format.mid(i, end - i), c});
            i = end;
        } else {
            tokens.push_back({QString(c), QChar()});
            ++i;
        }
    }
    return tokens;
}

QString joined(const QList<Token> &tokens) {
    QString out;
    for (const auto &t : tokens)
        out += t.text;
    return out;
}

// Quoted text, blanks and punctuation; not the characters that name a field, as 日 does.
bool joins(const Token &t) {
    if (!t.field.isNull()) return false;
    return t.text.startsWith(u'\'') || t.text.at(0).isSpace() || t.text.at(0).isPunct();
}

// Drops the field and the literal text that ties it to its neighbours: all the text
// after it when it leads, else the joining text before it.
void dropField(QList<Token> &tokens, qsizetype at) {
    bool leads = true;
    for (qsizetype i = 0; i < at; ++i)
        leads = leads && tokens[i].field.isNull();
    qsizetype from = at;
    qsizetype to = at + 1;
    if (leads) {
        from = 0;
        while (to < tokens.size() && tokens[to].field.isNull())
            ++to;
    } else {
        while (from > 0 && joins(tokens[from - 1]))
            --from;
    }
    tokens.remove(from, to - from);
}

QList<Token> yearMonthDay(const QLocale &locale) {
    QList<Token> tokens = tokenize(locale.dateFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].field == u'd' && tokens[i].text.size() >= 3) {
            dropField(tokens, i);
            break;
        }
    }
    for (auto &t : tokens) {
        if (t.field == u'M' && t.text.size() > 3) t.text = QStringLiteral("MMM");
    }
    return tokens;
}

QString formatted(const QDateTime &value, const QString &pattern) {
    return QLocale().toString(value, pattern);
}

} // namespace

QString formatDate(const QDateTime &value) {
    return formatted(value, joined(yearMonthDay(QLocale())));
}

QString formatShortDate(const QDateTime &value) {
    QList<Token> tokens = tokenize(QLocale().dateFormat(QLocale::ShortFormat));
    for (auto &t : tokens) {
        if (t.field == u'y' && t.text.size() == 2) t.text = QStringLiteral("yyyy");
    }
    return formatted(value, joined(tokens));
}

QString formatMonthDay(const QDateTime &value) {
    QList<Token> tokens = yearMonthDay(QLocale());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].field == u'y') {
            dropField(tokens, i);
            break;
        }
    }
    return formatted(value, joined(tokens));
}

bool systemUses24HourClock() {
    return platform::locale().uses24HourClock();
}

QString formatTime(const QDateTime &value) {
    if (!value.isValid()) return {};
    const QLocale locale;
    if (systemUses24HourClock()) return locale.toString(value.time(), QStringLiteral("HH:mm"));
    const int hour = value.time().hour();
    const QTime twelveHour(hour % 12 == 0 ? 12 : hour % 12, value.time().minute());
    return locale.toString(twelveHour, QStringLiteral("h:mm")) + QLatin1Char(' ') +
           (hour < 12 ? locale.amText() : locale.pmText());
}

QString formatDateTime(const QDateTime &value) {
    return formatDate(value) + QLatin1Char(' ') + formatTime(value);
}
