#pragma once

#include "root/keyedlistmodel.h"

#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The flat rows of one logbook list (adopt invitations, group headers, dives or sites).
// A row's texts are worked out only when the view asks for them, so a long list costs
// only its visible rows, and a change of the language shows at once. Rows are known by
// their keys, so a new list keeps the view's place.
class LogbookRowModel final : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the logbook page")
public:
    enum Kind { adoptRow, headerRow, diveRow, siteRow };
    struct Entry {
        Kind kind = diveRow;
        int index = -1; // into the list the kind names
        QString key;    // the row's own, as in its "row_key"
    };
    using DataFn = std::function<QVariant(const Entry &, const QByteArray &role)>;

    LogbookRowModel(QList<QByteArray> roles, DataFn data, QObject *parent = nullptr);
    ~LogbookRowModel() override;

    const QList<Entry> &entries() const { return m_entries; }
    // The rows now: those that stay keep their delegates and are told to read their texts
    // again, unless only the choice of rows changed (a search), when only headers are.
    void setEntries(QList<Entry> entries, bool sameTexts = false);
    // The rows' texts changed (language, width, selection), not the rows.
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // A search's new rows written over the old ones by place, a row of another kind made anew.
    void rewriteInPlace(QList<Entry> next);

    QList<QByteArray> m_roles;
    DataFn m_data;
    QList<Entry> m_entries;
    int m_languageListener;
};

// Plain values moved as bytes: a list that opens a gap for new rows moves the rows behind it
// at once instead of one by one.
Q_DECLARE_TYPEINFO(LogbookRowModel::Entry, Q_RELOCATABLE_TYPE);
