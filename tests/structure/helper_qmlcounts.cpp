/*
 * Measures QML text and compares the results with a stored baseline. The scans match patterns and
 * walk characters rather than parse QML. countQmlLiterals judges one line at a time: the comment
 * comes off first, colours and palette lines are counted on what remains, and then a binding to a
 * size-like property has the numbers in its value counted. On the baseline side, readCounts and
 * formatCounts translate between text and a map keyed by path, and countsGrown compares two such
 * maps column by column, so the order of the values must be the same in both.
 */
#include "qmlcounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace structure {

namespace {

// The line without its `//` comment; string literals are kept whole.
QString withoutComment(const QString &line) {
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quote.isNull()) {
            // Steps over the escaped character, so that \" does not end the literal.
            if (c == QLatin1Char('\\')) ++i;
            else if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('/') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/')) {
            return line.left(i);
        }
    }
    return line;
}

// The expression without its string literals, so that numbers in texts do not count.
QString withoutStrings(const QString &expression) {
    static const QRegularExpression strings(QStringLiteral(R"("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')"));
    QString out = expression;
    return out.replace(strings, QStringLiteral("\"\""));
}

// A factor or divisor ("2 * AppTheme.spaceL", "height / 2") scales a size; it is none.
bool scalesOther(const QString &expression, qsizetype start, qsizetype end) {
    // Looks outward from the number past white space. In "height / 2" the number starts at 9 and
    // the scan stops on the slash at 7; in "2 * AppTheme.spaceL" it ends at 1 and the scan stops
    // on the star at 2.
    qsizetype before = start - 1;
    while (before >= 0 && expression.at(before).isSpace()) --before;
    qsizetype after = end;
    while (after < expression.size() && expression.at(after).isSpace()) ++after;
    const auto isScaling = [](QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('/'); };
    return (before >= 0 && isScaling(expression.at(before))) ||
           (after < expression.size() && isScaling(expression.at(after)));
}

// The whole name must match and case counts: "width" and "implicitWidth" pass, "widthMode" does
// not.
bool sizeLike(const QString &property) {
    static const QRegularExpression name(QStringLiteral(
        "^(width|height|size|radius|spacing|margins|padding|inset|"
        "\\w*(Width|Height|Size|Radius|Spacing|Margin|Margins|Padding|Inset))$"));
    return name.match(property).hasMatch();
}

} // namespace

QmlLiterals countQmlLiterals(const QString &qml) {
    static const QRegularExpression binding(
        QStringLiteral(R"(^\s*(?:(?:readonly|required|default)\s+)*(?:property\s+\w+\s+)?([A-Za-z_][\w.]*)\s*:\s*(.+)$)"));
    // The look-arounds reject digits that belong to a name or a longer number: "space2" gives
    // nothing, and "1.5" gives one match, not two.
    static const QRegularExpression number(QStringLiteral(R"((?<![\w.])(\d+(?:\.\d+)?)(?![\w.]))"));
    static const QRegularExpression colour(QStringLiteral(
        R"re("#[0-9A-Fa-f]{3,8}"|'#[0-9A-Fa-f]{3,8}'|\bQt\.(?:rgba|hsla|hsva)\s*\(|"(?:white|black)"|'(?:white|black)')re"));
    static const QRegularExpression palette(QStringLiteral(R"(^\s*palette\.\w+\s*:)"));
    QmlLiterals found;
    for (const QString &raw : qml.split(QLatin1Char('\n'))) {
        const QString line = withoutComment(raw);
        if (line.trimmed().startsWith(QLatin1String("import "))) continue;
        // Runs before the binding test, so colours count whatever property they stand in; a line
        // choosing between "#fff" and "white" adds two.
        for (auto it = colour.globalMatch(line); it.hasNext(); it.next()) ++found.colours;
        if (palette.match(line).hasMatch()) ++found.paletteLines;
        const auto m = binding.match(line);
        if (!m.hasMatch()) continue;
        // Only the last part of a dotted name decides: "font.pixelSize" is judged as "pixelSize".
        const QString property = m.captured(1).section(QLatin1Char('.'), -1);
        if (!sizeLike(property)) continue;
        const QString expression = withoutStrings(m.captured(2));
        // For "width: compact ? 0 : 48 + 2 * gap", 0 is dropped as zero and 2 as a factor, so the
        // line adds one for 48.
        for (auto it = number.globalMatch(expression); it.hasNext();) {
            const auto n = it.next();
            if (n.captured(1).toDouble() != 0 && !scalesOther(expression, n.capturedStart(1), n.capturedEnd(1)))
                ++found.sizes;
        }
    }
    return found;
}

QStringList qmlFiles(const QString &appRoot, const QString &projectRoot) {
    QStringList files;
    const QDir project(projectRoot);
    QDirIterator it(appRoot, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << project.relativeFilePath(it.next());
    files.sort();
    return files;
}

// `problems` must not be null. An unreadable file gives an empty map and one problem.
FileCounts readCounts(const QString &path, QStringList *problems) {
    FileCounts counts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problems << path + QStringLiteral(" cannot be read");
        return counts;
    }
    int lineNo = 0;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<int> values;
        bool fine = parts.size() > 1;
        // The first value that is no integer clears `fine` and ends the loop, and the whole line
        // is then reported instead of stored. A path with a space in it fails here too, since its
        // second half is read as a count.
        for (qsizetype i = 1; i < parts.size() && fine; ++i) values << parts.at(i).toInt(&fine);
        if (!fine) *problems << QStringLiteral("%1:%2: not \"path count…\"").arg(QFileInfo(path).fileName()).arg(lineNo);
        else counts.insert(parts.first(), values);
    }
    return counts;
}

// Files whose counts are all zero are left out, which loses nothing: countsGrown reads a missing
// file as zeros. The header is put in unchanged, so it has to bring its own closing line break.
QString formatCounts(const FileCounts &counts, const QString &header) {
    QString out = header;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        bool any = false;
        for (int v : it.value()) any = any || v != 0;
        if (!any) continue;
        out += it.key();
        for (int v : it.value()) out += QLatin1Char(' ') + QString::number(v);
        out += QLatin1Char('\n');
    }
    return out;
}

// A file can land in both lists: with 3 0 1 in the baseline and 5 0 0 now, the first column is
// reported as grown and the path also goes to `lowered` for the third. `lowered` may be null.
QStringList countsGrown(const FileCounts &now, const FileCounts &baseline, const QStringList &columns,
                        QStringList *lowered) {
    QStringList grown;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QList<int> before = baseline.value(it.key());
        bool lower = false;
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            // A file new to the baseline, or a baseline line with fewer columns, counts as 0 here.
            const int was = i < before.size() ? before.at(i) : 0;
            const int is = it.value().at(i);
            if (is > was)
                grown << QStringLiteral("%1: %2 %3, the baseline allows %4")
                             .arg(it.key(), QString::number(is), columns.value(i), QString::number(was));
            lower = lower || is < was;
        }
        if (lower && lowered) *lowered << it.key();
    }
    if (lowered)
        for (auto it = baseline.cbegin(); it != baseline.cend(); ++it)
            if (!now.contains(it.key())) *lowered << it.key() + QStringLiteral(" (gone)");
    return grown;
}

// Strings and comments are handled in one pass because each can hold the other's opening marks.
QString qmlCodeOnly(const QString &qml) {
    QString out;
    out.reserve(qml.size());
    for (qsizetype i = 0; i < qml.size(); ++i) {
        const QChar c = qml.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            out += QStringLiteral("\"\"");
            // Leaves `i` on the closing quote, which the outer loop then steps past.
            for (++i; i < qml.size() && qml.at(i) != c; ++i) {
                if (qml.at(i) == u'\\') ++i;
                else if (qml.at(i) == u'\n') out += u'\n';
            }
        } else if (qml.mid(i, 2) == u"//") {
            while (i + 1 < qml.size() && qml.at(i + 1) != u'\n') ++i;
        } else if (qml.mid(i, 2) == u"/*") {
            const qsizetype end = qml.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? qml.size() : end + 2;
            out += QString(qml.mid(i, stop - i).count(u'\n'), u'\n');
            i = stop - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace structure
