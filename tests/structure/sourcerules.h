#pragma once

#include <QString>
#include <QStringList>

namespace structure {

// The layer of a top folder of the library's sources, lowest 0; files at the top sit
// in the entry layer, above all; -1 for a folder no layer names.
int layerOf(const QString &topFolder);
int entryLayer();

// Every `#include` in the tree under `appRoot` that names a header of a higher layer or,
// from a feature, a header of the shell or of another feature, and every folder that no
// layer names, one line each. Quoted names are looked up beside the file, at the root and
// in the include folders that the root's CMakeLists.txt names.
QStringList layerViolations(const QString &appRoot);

// Declarations in `source` of functions that return a QCoro::Task without [[nodiscard]],
// by their names.
QStringList taskDeclarationsWithoutNodiscard(const QString &source);

// Lines of `source` where a statement holds both `co_await` and a conditional operator.
// GCC 12 destroys the temporary such a conditional yields twice when the statement
// suspends, which frees shared data (a QString, a QList) still in use.
QList<int> awaitsWithConditionals(const QString &source);

} // namespace structure
