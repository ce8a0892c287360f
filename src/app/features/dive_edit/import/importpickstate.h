#pragma once

#include "api/records/diveimport.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The pick sheet's choice over the candidates of an import preview: the selection in the
// order it was made (starting with the first dive that can be chosen) and the candidates
// whose overwrite switch is on.
class ImportPickSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showImportPickSheet")
    Q_PROPERTY(bool single READ single CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(bool selectionBarShown READ selectionBarShown CONSTANT)
    // Each row in display order: index, title, subtitle, known, selectable, overlaps.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList selection READ selectionList NOTIFY changed)
    Q_PROPERTY(QVariantList overwrites READ overwriteList NOTIFY changed)
    Q_PROPERTY(bool selectAllEnabled READ selectAllEnabled NOTIFY changed)
    Q_PROPERTY(bool anySelected READ anySelected NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
public:
    ImportPickSheetState(QList<ImportCandidate> candidates, std::optional<int> limit, bool imperial,
                         QObject *parent = nullptr);

    static bool isAlreadyInLog(const ImportCandidate &candidate);

    bool single() const { return m_limit && *m_limit == 1; }
    QString title() const;
    QString subtitle() const;
    QString confirmLabel() const;
    bool selectionBarShown() const;
    QVariantList rows() const { return m_rows; }
    QVariantList selectionList() const;
    QVariantList overwriteList() const;
    bool selectAllEnabled() const;
    bool anySelected() const { return !m_selection.isEmpty(); }
    QString countText() const;

    // Candidates not yet in the logbook first, then those that are, each in given order.
    QList<ImportCandidate> ordered() const;
    // The indices that can be chosen, in candidate order.
    QList<qint64> selectable() const;
    const QList<qint64> &selection() const { return m_selection; }
    QList<ImportPick> picks() const;

    Q_INVOKABLE void toggle(qint64 index);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void setOverwrite(qint64 index, bool on);
    // The picks as the route's result: a list of {index, overwrite}.
    Q_INVOKABLE QVariantList result() const;

    // The row texts.
    QString dateText(const ImportCandidate &candidate) const;
    // Site, depth and duration joined with " · "; empty when none is known.
    QString detailText(const ImportCandidate &candidate) const;

Q_SIGNALS:
    void changed();

private:
    bool isKnown(qint64 index) const;

    QList<ImportCandidate> m_candidates;
    std::optional<int> m_limit;
    bool m_imperial;
    QVariantList m_rows;
    QList<qint64> m_selection;
    QList<qint64> m_overwrite;
};

// The picks a route result of the pick sheet holds.
QList<ImportPick> importPicksOfResult(const QVariant &result);
