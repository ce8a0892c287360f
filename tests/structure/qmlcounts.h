#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace structure {

// Literals in one QML file that belong in the theme: numbers in size-like bindings
// (width, height, size, radius, spacing, margins, padding, font.pixelSize …; zero and
// factors aside),
// colour literals ("#…", Qt.rgba/hsla/hsva, "white"/"black"), and palette lines.
struct QmlLiterals {
    int sizes = 0;
    int colours = 0;
    int paletteLines = 0;
    QList<int> counts() const { return {sizes, colours, paletteLines}; }
};
QmlLiterals countQmlLiterals(const QString &qml);

// The QML text with comments gone and string literals emptied, lines kept, so that braces
// and names in texts do not count.
QString qmlCodeOnly(const QString &qml);

// Per-file counts, by path below the project: "src/app/…/X.qml" to its counts.
using FileCounts = QMap<QString, QList<int>>;

// The QML files under `appRoot`, by path below `projectRoot`, sorted.
QStringList qmlFiles(const QString &appRoot, const QString &projectRoot);

// A baseline file: one "path count…" line a file, '#' lines aside.
FileCounts readCounts(const QString &path, QStringList *problems);
QString formatCounts(const FileCounts &counts, const QString &header);

// What grew against the baseline (a file over its count, or a new file that counts at all),
// one line each naming the file and both counts; `lowered` gets the files now below it.
QStringList countsGrown(const FileCounts &now, const FileCounts &baseline, const QStringList &columns,
                        QStringList *lowered);

} // namespace structure
