#pragma once

#include "features/dive_edit/import/importoverwritedialog.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The overwrite dialog's groups of differing fields and the groups ticked so far.
class ImportOverwriteDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showImportOverwriteDialog")
    // Each: group, title, rows (texts).
    Q_PROPERTY(QVariantList groups READ groupRows CONSTANT)
    Q_PROPERTY(bool notesShown READ notesShown CONSTANT)
    Q_PROPERTY(QStringList checked READ checkedList NOTIFY checkedChanged)
public:
    explicit ImportOverwriteDialogState(QList<ImportFieldDiff> diffs, QObject *parent = nullptr);

    // The groups, in the fixed order, that have at least one row.
    QStringList groups() const;
    QVariantList groupRows() const;
    bool notesShown() const { return groups().contains(QStringLiteral("notes")); }
    QStringList checkedList() const;
    const QSet<QString> &checked() const { return m_checked; }

    Q_INVOKABLE void setChecked(const QString &group, bool on);
    // What each action closes with.
    Q_INVOKABLE QStringList checkedResult() const { return checkedList(); }
    Q_INVOKABLE QStringList allResult() const { return importFieldGroups(); }

Q_SIGNALS:
    void checkedChanged();

private:
    QList<ImportFieldDiff> m_diffs;
    QSet<QString> m_checked;
};
