#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// One field of the dive being edited whose imported value differs from its current one.
struct ImportFieldDiff {
    QString group;    // "time", "temp", "site", "computer", "tanks" or "notes"
    QString labelKey; // copy key of the field's label
    QString current;  // formatted for display
    QString imported;
    bool operator==(const ImportFieldDiff &) const = default;
};

// The field groups in their fixed order.
const QStringList &importFieldGroups();
// The copy key of a group's title; any unknown group counts as the notes.
QString importGroupCopyKey(const QString &group);
// A value on one line: runs of white space as one blank, trimmed, and more than 60
// characters cut to 57 and "…".
QString importDiffValue(const QString &value);
// "Label: current → imported" in the bound language.
QString importDiffRowText(const ImportFieldDiff &diff);

// Asks which groups of fields the import may overwrite. Completes with the chosen groups
// (empty: fill only what is empty), or with nothing when dismissed.
[[nodiscard]] QCoro::Task<std::optional<QSet<QString>>>
showImportOverwriteDialog(QList<ImportFieldDiff> diffs);
