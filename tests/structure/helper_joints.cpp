/*
 * Searches a source tree as text, with regular expressions instead of a parser, for signals that
 * nothing receives and QML components that nothing opens. Both searches take their declarations
 * from the app root and look for uses under the source root, after comments have been blanked.
 * Their sorted name lists can then be held against a hand-kept allowlist, which reports new names
 * as well as entries that no longer apply. Classes and components are matched by bare name,
 * without namespace or folder. A further helper writes a set of files to disk as a tree.
 */
#include "joints.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace structure {

namespace {

// The text with its comments blanked and its literals kept, so a name in a string still
// counts and one in a comment does not. A raw string counts as an ordinary one: a
// comment marker inside one cuts no line.
QString commentsBlanked(const QString &text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        // The line break is written back so that the next line stays separate; the loop's own step
        // then moves past it.
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            out += QLatin1Char(' ');
            continue;
        }
        // This must come before the plain quote case, which would stop at the first quote inside
        // the raw string. The closing mark is built from the delimiter: for R"re( the text between
        // quote and bracket is "re", so the search is for )re".
        if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            if (open > 0) {
                const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
                const qsizetype end = text.indexOf(close, open);
                const qsizetype stop = end < 0 ? n : end + close.size();
                out += text.mid(i, stop - i);
                i = stop - 1;
                continue;
            }
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            // A literal also ends at a line break, so a lone apostrophe takes at most the rest of
            // its line unless a backslash precedes the break. A backslash skips two characters,
            // which keeps an escaped quote from closing the literal.
            qsizetype j = i + 1;
            while (j < n && text[j] != c && text[j] != QLatin1Char('\n'))
                j += text[j] == QLatin1Char('\\') ? 2 : 1;
            // After a final backslash j can lie beyond the text, hence the bound.
            const qsizetype stop = qMin(j + 1, n);
            out += text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// A file that cannot be opened reads as empty text, so it adds neither declarations nor uses and
// raises no error.
QString readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The files under the root with those name patterns, keyed by path, comments blanked.
QMap<QString, QString> sources(const QString &root, const QStringList &patterns) {
    QMap<QString, QString> files;
    QDirIterator it(root, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, commentsBlanked(readText(path)));
    }
    return files;
}

// The line break between files keeps the last word of one from fusing with the first word of the
// next.
QString joined(const QMap<QString, QString> &files) {
    QString all;
    for (const QString &text : files)
        all += text + QLatin1Char('\n');
    return all;
}

// What the signal search needs to know of one class. Overloads put a signal name in the list more
// than once, and base names are stored without their namespace so that they match the keys of the
// class table.
struct DeclaredClass {
    QStringList signalNames;
    QSet<QString> notifySignals;
    QStringList bases;
};

// The body of the braces opening at `open`, without them.
QString braceBody(const QString &text, qsizetype open) {
    // Returns at the brace that brings the depth back to zero: {a{b}c} gives a{b}c. If the braces
    // never balance, the rest of the text counts as the body.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{')) ++depth;
        if (text[i] == QLatin1Char('}') && --depth == 0) return text.mid(open + 1, i - open - 1);
    }
    return text.mid(open + 1);
}

QHash<QString, DeclaredClass> qobjectClasses(const QMap<QString, QString> &headers) {
    // A base list is required, which a QObject class has anyway. The match ends on the opening
    // brace, so its end minus one is where braceBody() starts.
    static const QRegularExpression head(
        QStringLiteral(R"(\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)"));
    static const QRegularExpression base(
        QStringLiteral(R"((?:public|protected|private)?\s*([\w:]+)\s*(?:<[^,]*>)?)"));
    // A signals section runs to the next access label or to the end of the body. The final (?!:)
    // keeps a scope operator from being taken for the colon of a label.
    static const QRegularExpression section(
        QStringLiteral(
            R"(\b(?:Q_SIGNALS|signals)\s*:(.*?)(?=\b(?:public|private|protected|Q_SLOTS|slots|Q_SIGNALS|signals)\b[\w\s]*:(?!:)|$))"),
        QRegularExpression::DotMatchesEverythingOption);
    // Signals are recognised by their void return type; a declaration with another return type is
    // not collected.
    static const QRegularExpression declaration(QStringLiteral(R"(\bvoid\s+(\w+)\s*\()"));
    static const QRegularExpression notify(QStringLiteral(R"(\bNOTIFY\s+(\w+))"));
    QHash<QString, DeclaredClass> classes;
    for (const QString &text : headers) {
        for (auto m = head.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString body = braceBody(text, match.capturedEnd() - 1);
            if (!body.contains(QStringLiteral("Q_OBJECT"))) continue;
            DeclaredClass declared;
            for (auto b = base.globalMatch(match.captured(2)); b.hasNext();) {
                const QString name = b.next().captured(1);
                // A qualified base such as ui::Panel is stored as Panel.
                if (!name.isEmpty()) declared.bases << name.split(QStringLiteral("::")).last();
            }
            for (auto s = section.globalMatch(body); s.hasNext();) {
                const QString signalsText = s.next().captured(1);
                for (auto d = declaration.globalMatch(signalsText); d.hasNext();)
                    declared.signalNames << d.next().captured(1);
            }
            for (auto p = notify.globalMatch(body); p.hasNext();)
                declared.notifySignals << p.next().captured(1);
            // The key is the bare class name, so when two headers declare the same name, the one
            // later in path order replaces the earlier.
            classes.insert(match.captured(1), declared);
        }
    }
    return classes;
}

// The class and every class derived from it, directly or not.
QStringList family(const QHash<QString, DeclaredClass> &classes, const QString &name) {
    QStringList members{name};
    // The list grows while it is walked, which is why the loop uses an index and reads the size
    // again. With B derived from A and C from B, A brings in B, and B then brings in C. The
    // membership check stops repeats and endless loops.
    for (qsizetype i = 0; i < members.size(); ++i)
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            if (it->bases.contains(members[i]) && !members.contains(it.key())) members << it.key();
    return members;
}

bool containsPattern(const QString &text, const QString &pattern) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

// QML takes a component's type name from its file name: ui/Reef.qml declares Reef.
QString typeNameOf(const QString &path) {
    return QFileInfo(path).completeBaseName();
}

} // namespace

// Creates missing folders along the way and stops at the first file that cannot be opened; files
// written before that stay on disk.
bool writeSourceTree(const QString &root, const SourceFiles &files) {
    for (const auto &[path, text] : files) {
        const QString full = root + QLatin1Char('/') + path;
        if (!QDir().mkpath(QFileInfo(full).path())) return false;
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(text.toUtf8());
    }
    return true;
}

// Returns the unreceived signals as Class::signal. A signal counts as received through a SIGNAL()
// macro, a member pointer, a QML handler or a QML connect call.
QStringList unreceivedSignals(const QString &appRoot, const QString &sourceRoot) {
    const auto classes = qobjectClasses(sources(appRoot, {QStringLiteral("*.h")}));
    const QString cpp = joined(sources(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}));
    const QString qml = joined(sources(sourceRoot, {QStringLiteral("*.qml"), QStringLiteral("*.js")}));
    QStringList unreceived;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        const QStringList members = family(classes, it.key());
        // NOTIFY signals are skipped because property bindings listen to them without naming them.
        // Derived classes are included, since a subclass may use an inherited signal for its own
        // property.
        QSet<QString> notifySignals;
        for (const QString &member : members)
            notifySignals.unite(classes.value(member).notifySignals);
        for (const QString &name : it->signalNames) {
            if (notifySignals.contains(name)) continue;
            // QML handler names capitalise the first letter: depthChanged is received by
            // onDepthChanged.
            const QString handler = QStringLiteral("on") + name.left(1).toUpper() + name.mid(1);
            // These four forms do not name the class, so a handler for a signal of the same name
            // in another class counts as well.
            bool received = containsPattern(cpp, QStringLiteral(R"(\bSIGNAL\s*\(\s*%1\s*\()").arg(name)) ||
                            containsPattern(qml, QStringLiteral(R"(\b%1\s*:)").arg(handler)) ||
                            containsPattern(qml, QStringLiteral(R"(\bfunction\s+%1\s*\()").arg(handler)) ||
                            containsPattern(qml, QStringLiteral(R"(\.%1\.connect\s*\()").arg(name));
            // A member pointer does name a class, and it may be a derived one: &Derived::closed
            // also receives a signal declared in the base.
            for (const QString &member : members)
                received =
                    received ||
                    containsPattern(cpp, QStringLiteral(R"(&\s*(?:\w+::)*%1::%2\b)").arg(member, name));
            if (!received) unreceived << it.key() + QStringLiteral("::") + name;
        }
    }
    // The class table is a hash without a stable order, so sorting makes the result repeatable;
    // overloads leave duplicates to remove.
    unreceived.sort();
    unreceived.removeDuplicates();
    return unreceived;
}

// Finds components that cannot be reached from C++, directly or through other components. Two
// components that open just each other are therefore still reported.
QStringList unopenedComponents(const QString &appRoot, const QString &sourceRoot) {
    QMap<QString, QString> components; // type name to text
    const auto qmlFiles = sources(appRoot, {QStringLiteral("*.qml")});
    for (auto it = qmlFiles.cbegin(); it != qmlFiles.cend(); ++it)
        components.insert(typeNameOf(it.key()), it.value());
    const QString cpp = joined(sources(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}));

    // The quote or slash before the name keeps Reef from matching CoralReef.qml.
    const auto namesFile = [](const QString &text, const QString &name) {
        return containsPattern(text, QStringLiteral(R"re(["/]%1\.qml")re").arg(name));
    };
    // A component is opened by a block with its name, by its file name or, for a singleton, by
    // access to a member, since singletons are not created with braces. The lookbehind keeps Panel
    // from matching inside SidePanel.
    const auto opens = [&](const QString &text, const QString &name) {
        static const QRegularExpression singleton(QStringLiteral(R"(^\s*pragma\s+Singleton\b)"),
                                                  QRegularExpression::MultilineOption);
        return containsPattern(text, QStringLiteral(R"((?<![\w.])%1\s*\{)").arg(name)) ||
               namesFile(text, name) ||
               (singleton.match(components.value(name)).hasMatch() &&
                containsPattern(text, QStringLiteral(R"((?<![\w.])%1\.\w)").arg(name)));
    };

    // The starting set is what C++ names, as a quoted type name or a file name. The loop below
    // appends to the list while walking it, so newly reached components have their own text
    // searched in turn.
    QStringList reached;
    for (auto it = components.cbegin(); it != components.cend(); ++it)
        if (containsPattern(cpp, QStringLiteral(R"re("%1")re").arg(it.key())) || namesFile(cpp, it.key()))
            reached << it.key();
    for (qsizetype i = 0; i < reached.size(); ++i) {
        const QString &text = components.value(reached[i]);
        for (auto it = components.cbegin(); it != components.cend(); ++it)
            if (!reached.contains(it.key()) && opens(text, it.key())) reached << it.key();
    }
    QStringList unopened;
    for (auto it = components.cbegin(); it != components.cend(); ++it)
        if (!reached.contains(it.key())) unopened << it.key();
    return unopened;
}

Allowlist readAllowlist(const QString &path) {
    Allowlist list;
    QFile file(path);
    // An unreadable list is reported as a problem, so it cannot pass for an empty one.
    if (!file.open(QIODevice::ReadOnly)) {
        list.problems << path + QStringLiteral(" cannot be read");
        return list;
    }
    static const QRegularExpression entry(QStringLiteral(R"(^(\S+)(?:\s+(.*))?$)"));
    int lineNo = 0;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Counted before blank lines and # comments are skipped, so the reported number matches
        // the line in the file.
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const auto m = entry.match(line);
        const QString where = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(lineNo);
        // A faulty entry is noted but still stored, so its name is not reported as new on top of
        // that. Of two entries for one name, the later reason stays.
        if (m.captured(2).trimmed().isEmpty()) list.problems << where + QStringLiteral(": no reason given");
        if (list.reasons.contains(m.captured(1))) list.problems << where + QStringLiteral(": listed twice");
        list.reasons.insert(m.captured(1), m.captured(2).trimmed());
    }
    return list;
}

// Compares in both directions and starts with the list's own problems, so an empty result means a
// well-formed list that names exactly what was found.
QStringList allowlistMismatches(const QStringList &found, const Allowlist &allowed) {
    QStringList problems = allowed.problems;
    for (const QString &name : found)
        if (!allowed.reasons.contains(name)) problems << name + QStringLiteral(" is new");
    for (auto it = allowed.reasons.cbegin(); it != allowed.reasons.cend(); ++it)
        if (!found.contains(it.key()))
            problems << it.key() + QStringLiteral(" is listed but no longer found: strike it");
    return problems;
}

} // namespace structure
