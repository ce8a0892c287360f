/*
 * Offers QML a row model, the ticked dive ids and a flag that is true once at least one dive is
 * ticked. The selection and the flag share one notify signal, because the flag is read straight
 * from m_selection, so a change of that list has to emit it.
 */
#pragma once

#include "api/records/divelistitem.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqml.h>

class KeyedListModel;

// The dives a trip may take, ticked in the order the diver ticks them.
class TripDivePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the trip dossier")
    // Rows: diveId, title, subtitle, ticked.
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)

public:
    explicit TripDivePickerState(QList<DiveListItem> candidates, QObject *parent = nullptr);

    KeyedListModel *rows() const { return m_rows; }
    QStringList selection() const { return m_selection; }
    bool canConfirm() const { return !m_selection.isEmpty(); }

    Q_INVOKABLE void toggle(const QString &diveId);
    Q_INVOKABLE void toggleRow(int row);

Q_SIGNALS:
    void selectionChanged();

private:
    void rebuild();

    QList<DiveListItem> m_candidates;
    QStringList m_selection;
    // The rows property is CONSTANT, so QML may keep the pointer it read first.
    KeyedListModel *m_rows;
};
