#pragma once

#include "api/records/globerecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

// The palette's grouped rows over the hits it shows. A row names its hit by its place in
// the hits, and its texts are written when a view first asks for them: a keystroke over
// thousands of hits costs the grouping, and only the rows on screen are worded.
// A new list keeps the rows it shares with the old one at its start and its end (the same
// header, or the same hit as the same entry), so the list keeps its place while an answer
// fills in. The rows between are replaced in place, so the row views are handed on rather
// than made again; a list that shares none tells the view to start over at its top.
class GlobeSearchRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the globe search")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The first row the keyboard's entry marks, -1 for none: the list keeps it in view.
    Q_PROPERTY(int activeRow READ activeRow NOTIFY activeRowChanged)
    // Of the rows, the groups' headers: the list is as tall as its rows without making them.
    Q_PROPERTY(int headerCount READ headerCount NOTIFY headerCountChanged)
public:
    enum Role {
        RowKeyRole = Qt::UserRole,
        HeaderRole,
        KeyRole,
        TitleRole,
        SubtitleRole,
        PhotoRole,
        IconRole,
        CountryCodeRole,
        EntryRole,
        ActiveRole,
        CatalogKeyRole,
    };

    // One row as the palette makes it: a group's header, or an entry of the keyboard with
    // the place of its hit.
    struct Row {
        int hit = -1; // in the hits, -1 for a header
        QString header;
        int entry = -1;
    };

    explicit GlobeSearchRowModel(QObject *parent = nullptr);
    ~GlobeSearchRowModel() override;

    int count() const { return int(m_rows.size()); }
    int activeRow() const { return m_activeRow; }
    int headerCount() const { return m_headerCount; }
    // The hits the rows point into, and the rows. The rows whose hit is `active` (the same
    // kind, label and site id) are marked.
    void setRows(QList<GlobeSearchHit> hits, const std::vector<Row> &rows, const std::optional<GlobeSearchHit> &active);
    // Marks the rows of another hit, without making the rows again.
    void setActive(const std::optional<GlobeSearchHit> &active);
    // The language changed: the rows are worded again.
    void retranslate();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    // The new rows share none with the old ones: the view goes back to its first row.
    void startedOver();
    void activeRowChanged();
    void headerCountChanged();

private:
    struct Texts {
        QString rowKey;
        QString key;
        QString title;
        QString subtitle;
        QString icon;
        QString catalogKey;
    };
    struct Shown {
        const GlobeSearchHit *hit = nullptr; // none for a header
        QString header;
        int entry = -1;
        mutable std::unique_ptr<Texts> texts; // once a view asked
    };
    static bool sameRow(const Shown &a, const Shown &b);
    static bool marked(const Shown &row, const std::optional<GlobeSearchHit> &active);
    // A row in the same place shows something else.
    static bool differs(const Shown &was, const Shown &now, const std::optional<GlobeSearchHit> &wasActive,
                        const std::optional<GlobeSearchHit> &nowActive);
    // Rows [from, from + count) take the ones of `next` at the same places.
    void replaceRows(std::vector<Shown> &next, size_t from, size_t count,
                     const std::optional<GlobeSearchHit> &wasActive);
    const Texts &textsOf(const Shown &row) const;
    void findActiveRow();

    // Never changed in place: the rows point into it.
    QList<GlobeSearchHit> m_hits;
    std::vector<Shown> m_rows;
    // A row is marked when asked, not as the rows are made: marking every row would touch
    // each of thousands of hits.
    std::optional<GlobeSearchHit> m_active;
    int m_activeRow = -1;
    int m_headerCount = 0;
};
