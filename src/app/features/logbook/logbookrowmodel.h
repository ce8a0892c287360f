#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The flat rows of one logbook list (adopt invitations, group headers, dives or sites).
// A row's texts are worked out only when the view asks for them, so a long list costs
// only its visible rows.
class LogbookRowModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the logbook page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Kind { adoptRow, headerRow, diveRow, siteRow };
    struct Entry {
        Kind kind = diveRow;
        int index = -1; // into the list the kind names
    };
    using DataFn = std::function<QVariant(const Entry &, const QByteArray &role)>;

    LogbookRowModel(QList<QByteArray> roles, DataFn data, QObject *parent = nullptr);

    int count() const { return int(m_entries.size()); }
    const QList<Entry> &entries() const { return m_entries; }
    void setEntries(QList<Entry> entries);
    // The rows' texts changed (language, width, selection), not the rows.
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    DataFn m_data;
    QList<Entry> m_entries;
};
