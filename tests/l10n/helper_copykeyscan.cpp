/*
 * Finds copy keys in source text by pattern matching, without parsing the languages. A tree walk
 * reads the matching files, blanks their comments and hands the code to a scanner chosen by the
 * caller; the names it returns are gathered into a map from name to files. For calls, a pattern
 * finds the opening bracket, the wanted argument is cut out, and whole literals in it are kept if
 * they have the shape of a key. The steps share no state but constant patterns.
 */
#include "copykeyscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace copyscan {

namespace {

// Literals and comments are matched by one pattern, so whichever starts first wins. A piece
// starting with "/" is a comment and shrinks to its line breaks: one spanning three lines leaves
// two, and the code below keeps its line.
QString withoutComments(QString source) {
    // Literals are kept: a "//" inside one (a web address) does not start a comment.
    static const QRegularExpression parts(
        QStringLiteral(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|/\*.*?\*/|//[^\n]*)re"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype last = 0;
    for (auto m = parts.globalMatch(source); m.hasNext();) {
        const auto match = m.next();
        out += source.mid(last, match.capturedStart() - last);
        const QString piece = match.captured();
        out += piece.startsWith(QLatin1Char('/')) ? QString(piece.count(QLatin1Char('\n')), QLatin1Char('\n'))
                                                  : piece;
        last = match.capturedEnd();
    }
    return out + source.mid(last);
}

// The text of argument `index` (0 first) of the call whose "(" is at `open`.
QString argumentAt(const QString &code, qsizetype open, int index) {
    // The walk starts on the call's own bracket, so depth is 1 directly inside it and only commas
    // there separate arguments: for "(a, f(b, c))" index 1 gives " f(b, c)". Too few arguments or
    // a missing end give an empty text.
    int depth = 0;
    int arg = 0;
    qsizetype start = open + 1;
    bool inString = false;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            inString = true;
        else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (--depth == 0) return arg == index ? code.mid(start, i - start) : QString();
        } else if (c == QLatin1Char(',') && depth == 1) {
            if (arg == index) return code.mid(start, i - start);
            ++arg;
            start = i + 1;
        }
    }
    return {};
}

// A tail after an underscore must end in a letter or digit, so "cond_a" fits and "cond_" does not.
const QRegularExpression &keyShape() {
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9_]*[A-Za-z0-9])?$)"));
    return re;
}

// The whole keys among the literals of an argument; a piece joined to a run-time value
// ("cond_" + value) names a family, not a key.
QStringList keysIn(const QString &argument) {
    // The outer groups catch a plus sign on either side, which marks a joined piece. A choice such
    // as x ? "a" : "b" has none and gives both keys.
    static const QRegularExpression literal(
        QStringLiteral(R"re((\+\s*)?(?:QStringLiteral\(|QLatin1String\(|u8?)?"([^"\\]*)"\)?(\s*\+)?)re"));
    QStringList keys;
    for (auto m = literal.globalMatch(argument); m.hasNext();) {
        const auto match = m.next();
        if (!match.captured(1).isEmpty() || !match.captured(3).isEmpty()) continue;
        const QString text = match.captured(2);
        if (keyShape().match(text).hasMatch()) keys << text;
    }
    return keys;
}

struct Call {
    QRegularExpression pattern; // ends at the call's "("
    int argument;
};

QStringList cppKeys(const QString &code, const QSet<QString> &notKeys) {
    static const QList<Call> calls{
        {QRegularExpression(QStringLiteral(R"(\bUiCopy::t\s*\()")), 0},
        {QRegularExpression(QStringLiteral(R"(\bUiCopy::of\s*\()")), 1},
        {QRegularExpression(QStringLiteral(R"(\bUiCopy::translate\s*\()")), 1},
        {QRegularExpression(QStringLiteral(R"(\bl10n::t\s*\()")), 0},
        {QRegularExpression(QStringLiteral(R"(\b(?:l10n::)?copyKey\s*\()")), 0},
    };
    // The character before must not belong to a longer name or a qualifier, so at(, x.t( and
    // l10n::t( are not taken for a bare t(.
    static const QRegularExpression bareT(QStringLiteral(R"((?<![\w.>:])t\s*\()"));
    static const QRegularExpression usingT(QStringLiteral(R"(\busing\s+l10n::t\s*;)"));
    // A capital is required: "tripShare" is found anywhere, but a key like "copied" only inside a
    // lookup call.
    static const QRegularExpression camel(
        QStringLiteral(R"re("([a-z][a-z0-9]*[A-Z][A-Za-z0-9]*(?:_[A-Za-z0-9_]+)?)")re"));

    QStringList keys;
    auto scan = [&](const QRegularExpression &pattern, int argument) {
        for (auto m = pattern.globalMatch(code); m.hasNext();) {
            const auto match = m.next();
            // Each pattern ends at the bracket, so the last matched character is the "(" that
            // argumentAt starts from.
            keys << keysIn(argumentAt(code, match.capturedEnd() - 1, argument));
        }
    };
    for (const Call &call : calls)
        scan(call.pattern, call.argument);
    if (usingT.match(code).hasMatch()) scan(bareT, 0);
    for (auto m = camel.globalMatch(code); m.hasNext();) {
        const QString text = m.next().captured(1);
        // notKeys filters only these loose literals; a key handed to a lookup counts regardless.
        if (!notKeys.contains(text)) keys << text;
    }
    return keys;
}

QStringList qmlKeys(const QString &code) {
    static const QRegularExpression call(QStringLiteral(R"(\bCopy\.t\s*\()"));
    QStringList keys;
    for (auto m = call.globalMatch(code); m.hasNext();) {
        const auto match = m.next();
        keys << keysIn(argumentAt(code, match.capturedEnd() - 1, 0));
    }
    return keys;
}

// Files that cannot be opened are skipped. A key repeated within a file lists that file once.
template <typename Scan>
QMap<QString, QStringList> scanTree(const QString &root, const QStringList &filters, Scan scan) {
    QMap<QString, QStringList> found;
    const QDir base(root);
    QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString relative = base.relativeFilePath(path);
        for (const QString &key : scan(relative, withoutComments(QString::fromUtf8(file.readAll()))))
            if (!found[key].contains(relative)) found[key] << relative;
    }
    return found;
}

} // namespace

QMap<QString, QStringList> usedKeys(const QString &root, const QSet<QString> &notKeys) {
    return scanTree(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                    [&](const QString &path, const QString &code) {
                        return path.endsWith(QLatin1String(".qml")) ? qmlKeys(code) : cppKeys(code, notKeys);
                    });
}

QMap<QString, QStringList> generatedTextsRead(const QString &root) {
    static const QRegularExpression read(QStringLiteral(R"(\bCopy\.gen\.([A-Za-z][A-Za-z0-9]*))"));
    return scanTree(root, {QStringLiteral("*.qml")}, [](const QString &, const QString &code) {
        QStringList names;
        for (auto m = read.globalMatch(code); m.hasNext();)
            names << m.next().captured(1);
        return names;
    });
}

} // namespace copyscan
