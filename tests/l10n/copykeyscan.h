#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace copyscan {

// The literal copy keys a tree of sources uses, each with the files (relative to the
// root) that use it. In C++: the keys handed to the copy lookups (UiCopy::t, of and
// translate, l10n::t and a file's `t` taken from it, copyKey) and every other literal in
// lower camel case outside `notKeys`; in QML: the keys handed to Copy.t.
QMap<QString, QStringList> usedKeys(const QString &root, const QSet<QString> &notKeys = {});

// The generated table's texts that QML reads as properties (Copy.gen.name), with files.
QMap<QString, QStringList> generatedTextsRead(const QString &root);

} // namespace copyscan
