#include "sourcerules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace structure {

namespace {

// Lowest first; the folders of one layer may include each other.
const QList<QStringList> &layers() {
    static const QList<QStringList> table{
        {QStringLiteral("platform")},
        {QStringLiteral("l10n")},
        {QStringLiteral("data")},
        {QStringLiteral("api")},
        {QStringLiteral("offline")},
        {QStringLiteral("auth"), QStringLiteral("theme"), QStringLiteral("updates"),
         QStringLiteral("location"), QStringLiteral("root")},
        {QStringLiteral("widgets"), QStringLiteral("media"), QStringLiteral("print")},
        {QStringLiteral("shell"), QStringLiteral("features")},
    };
    return table;
}

// The layer of a file given by its path below the root ("api/x.h", "appentry.cpp").
int layerOfPath(const QString &relative) {
    const auto cut = relative.indexOf(QLatin1Char('/'));
    return cut < 0 ? entryLayer() : layerOf(relative.left(cut));
}

QString layerName(int layer) {
    if (layer == entryLayer()) return QStringLiteral("the entry");
    return layers().value(layer).join(QLatin1Char('/'));
}

// The folders (below the root) that the build adds to the include path, read from the
// root's CMakeLists.txt: every folder named in a command that sets include directories.
QStringList includeFolders(const QDir &root) {
    QStringList folders;
    QFile file(root.filePath(QStringLiteral("CMakeLists.txt")));
    if (!file.open(QIODevice::ReadOnly)) return folders;
    const QString cmake = QString::fromUtf8(file.readAll());
    static const QRegularExpression command(QStringLiteral(R"(\b\w+\s*\(([^()]*)\))"));
    static const QRegularExpression folder(QStringLiteral(R"(\$\{CMAKE_CURRENT_SOURCE_DIR\}/([\w./-]+))"));
    for (auto c = command.globalMatch(cmake); c.hasNext();) {
        const auto match = c.next();
        if (!match.captured(0).contains(QLatin1String("include_directories"), Qt::CaseInsensitive)) continue;
        for (auto f = folder.globalMatch(match.captured(1)); f.hasNext();) {
            const QString name = QDir::cleanPath(f.next().captured(1));
            if (QFileInfo(root.filePath(name)).isDir() && !folders.contains(name)) folders << name;
        }
    }
    return folders;
}

// The file under the root that an include names, relative to the root; empty when it
// names none (a system or generated header). As the compiler looks: beside the including
// file, then the root, then the include folders.
QString resolveInclude(const QDir &root, const QStringList &folders, const QString &includer,
                       const QString &name) {
    QStringList candidates{QDir::cleanPath(QFileInfo(includer).path() + QLatin1Char('/') + name),
                           QDir::cleanPath(root.filePath(name))};
    for (const QString &folder : folders)
        candidates << QDir::cleanPath(root.filePath(folder + QLatin1Char('/') + name));
    for (const QString &candidate : candidates) {
        const QString relative = root.relativeFilePath(candidate);
        if (!relative.startsWith(QStringLiteral("..")) && QFileInfo(candidate).isFile()) return relative;
    }
    return {};
}

// The room of a file of the screens' layer: "feature <name>" for a file under
// features/<name>/, "the shell" under shell/, empty for others.
QString roomOf(const QString &relative) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() > 2 && parts[0] == QLatin1String("features")) return QStringLiteral("feature ") + parts[1];
    if (parts.size() > 1 && parts[0] == QLatin1String("shell")) return QStringLiteral("the shell");
    return {};
}

QString withoutComments(QString source) {
    static const QRegularExpression block(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    source.replace(block, QStringLiteral(" "));
    source.replace(line, QString());
    return source;
}

} // namespace

int layerOf(const QString &topFolder) {
    for (int i = 0; i < layers().size(); ++i)
        if (layers()[i].contains(topFolder)) return i;
    return -1;
}

int entryLayer() {
    return int(layers().size());
}

QStringList layerViolations(const QString &appRoot) {
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*["<]([^">]+)[">])"),
                                            QRegularExpression::MultilineOption);
    const QDir root(appRoot);
    const QStringList folders = includeFolders(root);
    QStringList problems;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (layerOf(folder) < 0) problems << QStringLiteral("%1/ belongs to no layer").arg(folder);

    QDirIterator it(appRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const int from = layerOfPath(relative);
        if (from < 0) continue; // reported with its folder
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problems << relative + QStringLiteral(" cannot be read");
            continue;
        }
        const QString source = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(source); m.hasNext();) {
            const auto match = m.next();
            const QString target = resolveInclude(root, folders, path, match.captured(1));
            if (target.isEmpty()) continue;
            const int to = layerOfPath(target);
            const auto lineNo = source.left(match.capturedStart()).count(QLatin1Char('\n')) + 1;
            if (to > from) {
                problems << QStringLiteral("%1:%2 includes %3, from %4 layer up to %5 layer")
                                .arg(relative)
                                .arg(lineNo)
                                .arg(target, layerName(from), layerName(to));
                continue;
            }
            // A feature reaches neither the shell nor another feature: the shell installs
            // what it needs through interfaces below.
            const QString fromRoom = roomOf(relative), toRoom = roomOf(target);
            if (fromRoom.startsWith(QLatin1String("feature ")) && !toRoom.isEmpty() && toRoom != fromRoom)
                problems << QStringLiteral("%1:%2 includes %3, from %4 into %5")
                                .arg(relative)
                                .arg(lineNo)
                                .arg(target, fromRoom, toRoom);
        }
    }
    problems.sort();
    return problems;
}

QStringList taskDeclarationsWithoutNodiscard(const QString &source) {
    // What may stand between the start of a declaration and its return type.
    static const QRegularExpression leadIn(QStringLiteral(
        R"(^(?:(?:template\s*<[^;{}]*?>|\[\[nodiscard\]\]|virtual|static|inline|friend|explicit|constexpr)\s*)*$)"));
    static const QRegularExpression access(
        QStringLiteral(R"(\b(?:public|protected|private|Q_SIGNALS|Q_SLOTS|signals|slots)\s*:(?!:))"));
    static const QRegularExpression nameAndParen(QStringLiteral(R"(^\s*(?:&&?\s*)?([A-Za-z_][\w:]*)\s*\()"));
    const QString code = withoutComments(source);
    QStringList missing;
    const QString marker = QStringLiteral("QCoro::Task<");
    for (qsizetype at = code.indexOf(marker); at >= 0; at = code.indexOf(marker, at + 1)) {
        // The return type's arguments, brackets balanced.
        qsizetype end = at + marker.size();
        for (int depth = 1; end < code.size() && depth > 0; ++end) {
            if (code[end] == QLatin1Char('<')) ++depth;
            if (code[end] == QLatin1Char('>')) --depth;
        }
        const auto name = nameAndParen.match(code.mid(end, 200));
        if (!name.hasMatch() || name.captured(1) == QLatin1String("operator")) continue;
        // A member defined outside its class carries the mark on its declaration.
        if (name.captured(1).contains(QLatin1String("::"))) continue;
        qsizetype start = at;
        while (start > 0 && !QStringLiteral(";{}()").contains(code[start - 1]))
            --start;
        QString prefix = code.mid(start, at - start);
        qsizetype cut = 0;
        for (auto m = access.globalMatch(prefix); m.hasNext();)
            cut = m.next().capturedEnd();
        prefix = prefix.mid(cut).trimmed();
        if (!leadIn.match(prefix).hasMatch()) continue; // a parameter, a std::function, a variable
        if (!prefix.contains(QStringLiteral("[[nodiscard]]"))) missing << name.captured(1);
    }
    return missing;
}

QList<int> awaitsWithConditionals(const QString &source) {
    // Blanks out comments and literals, keeping the line breaks so lines still count.
    QString code = source;
    static const QRegularExpression hidden(
        QStringLiteral(R"re(R"\((?:.|\n)*?\)"|/\*(?:.|\n)*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')re"));
    for (auto it = hidden.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (code[i] != QLatin1Char('\n')) code[i] = QLatin1Char(' ');
    }
    QList<int> lines;
    static const QRegularExpression await(QStringLiteral(R"(\bco_await\b)"));
    for (auto it = await.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        qsizetype start = m.capturedStart();
        while (start > 0 && !QStringLiteral(";{}").contains(code[start - 1]))
            --start;
        qsizetype end = code.indexOf(QLatin1Char(';'), m.capturedEnd());
        if (end < 0) end = code.size();
        if (!code.mid(start, end - start).contains(QLatin1Char('?'))) continue;
        const int line = int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        if (lines.isEmpty() || lines.last() != line) lines << line;
    }
    return lines;
}

} // namespace structure
