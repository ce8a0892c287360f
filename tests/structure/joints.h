#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace structure {

// A small source tree for a test: paths below its root, and their text.
using SourceFiles = QList<QPair<QString, QString>>;
bool writeSourceTree(const QString &root, const SourceFiles &files);

// Signals of the QObject classes declared in headers under `appRoot` that no property
// names as its NOTIFY signal and that nothing receives: no `&Class::signal` (of the class
// or a class derived from it) or SIGNAL(signal(...)) in C++ under `sourceRoot`, and no
// `onSignal:`, `function onSignal(` or `.signal.connect(` in its QML. "Class::signal",
// sorted.
QStringList unreceivedSignals(const QString &appRoot, const QString &sourceRoot);

// The QML components under `appRoot` that nothing opens: reached neither from a C++ file
// under `sourceRoot` naming the type ("NewDivePage") or its file ("root/X.qml"), nor from
// a component so reached by instantiating it (`Name {`), loading its file, or, for a
// singleton, using it (`Name.`). Type names, sorted.
QStringList unopenedComponents(const QString &appRoot, const QString &sourceRoot);

// A reviewed list: one entry a line, the entry and then, after white space, why it stands;
// blank lines and lines starting with '#' aside. Entry to reason.
struct Allowlist {
    QMap<QString, QString> reasons;
    QStringList problems; // unreadable file, entries without a reason, entries twice
};
Allowlist readAllowlist(const QString &path);

// What a scan found against its allowlist: findings the list lacks, and entries it holds
// that the scan no longer finds (done, renamed or gone: to be struck from the list).
QStringList allowlistMismatches(const QStringList &found, const Allowlist &allowed);

} // namespace structure
