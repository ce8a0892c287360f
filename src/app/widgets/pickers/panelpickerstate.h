#pragma once

#include "root/keyedlistmodel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One row of a panel picker as the rules see it: what is searched and shown.
struct PanelPickerRow {
    QString id;
    QString label;
    QString subtitle;
};

// The titled, searchable list of the globe's panels: short lists open under a plain
// title, long ones collapse behind a toggle and get a search field. A change in the
// number of rows sets the opening state anew unless the owner fixed it.
class PanelPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int collapseAt READ collapseAt WRITE setCollapseAt NOTIFY changed)
    Q_PROPERTY(bool collapsible READ collapsible NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool rowsShown READ rowsShown NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // The rows that pass the search, as a keyed model for the view: rowId, label, subtitle
    // and rowIndex (in the owner's list).
    Q_PROPERTY(KeyedListModel *shownRows READ shownRows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
public:
    explicit PanelPickerState(QObject *parent = nullptr);

    void setInitiallyOpen(std::optional<bool> open);
    void setShowSearch(std::optional<bool> show);
    void setRows(QList<PanelPickerRow> rows);
    // For views that build their rows in QML: maps with id, label and subtitle.
    Q_INVOKABLE void setRowMaps(const QVariantList &maps);
    // -1 leaves a fixed setting out (the rule decides).
    Q_INVOKABLE void setFixed(int initiallyOpen, int showSearch);

    int collapseAt() const { return m_collapseAt; }
    void setCollapseAt(int count);
    bool collapsible() const { return rowCount() >= m_collapseAt; }
    bool isOpen() const { return m_open; }
    bool rowsShown() const { return !collapsible() || m_open; }
    bool searchShown() const;
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    int rowCount() const { return int(m_rows.size()); }
    QList<PanelPickerRow> filtered() const;
    // The same rows as maps of id, label, subtitle and index.
    QVariantList visibleRows() const;
    KeyedListModel *shownRows() const { return m_shownRows; }

    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void changed();

private:
    bool openingFor(int count) const;

    QList<PanelPickerRow> m_rows;
    int m_collapseAt = 4;
    std::optional<bool> m_initiallyOpen;
    std::optional<bool> m_showSearch;
    bool m_open = true;
    bool m_started = false;
    QString m_search;
    KeyedListModel *m_shownRows;
};
