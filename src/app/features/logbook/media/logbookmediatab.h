#pragma once

#include "api/records/medialibrary.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// The screens the media tab opens, installed by the shell; an unset one is not offered.
struct LogbookMediaScreens {
    // The media editor on an item, stepping through the rows as the tab shows them;
    // true when it saved.
    std::function<QCoro::Task<bool>(LogbookMedia item, QList<LogbookMedia> shown)> edit;
    // The system share sheet; unset: the platform's.
    std::function<QCoro::Task<>(QByteArray bytes, QString contentType, QString fileName,
                                std::optional<QString> subject)>
        share;
};

// The logbook's media tab: the photos and videos of the media library (the first 200),
// found by title, type or facts, newest first or oldest first, each to edit, share or
// delete.
class LogbookMediaTab : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the logbook page")
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listsChanged)
    Q_PROPERTY(bool offersEdit READ offersEdit CONSTANT)
    // The item whose deletion waits for the diver's answer ("" for none) and the dialog's body.
    Q_PROPERTY(QString deleteId READ deleteId NOTIFY confirmChanged)
    Q_PROPERTY(QString deleteBody READ deleteBody NOTIFY confirmChanged)
public:
    static constexpr qint64 libraryLimit = 200;

    LogbookMediaTab(HttpPelarvindeApi *api, std::function<Session()> session, LogbookMediaScreens screens,
                    QObject *parent = nullptr);

    KeyedListModel *rows() const { return m_rows; }
    QString countText() const;
    bool offersEdit() const { return bool(m_screens.edit); }
    const QString &deleteId() const { return m_deleteId; }
    QString deleteBody() const;
    void setSearch(const QString &text);
    void setNewestFirst(bool newestFirst);
    // The first case of the tab list that applies: nothing while the first load runs,
    // the empty library, the search that matches nothing; "" when rows show.
    QString emptyText() const;
    int visibleCount() const { return int(m_visible.size()); }
    // The rows in the order the tab shows them.
    QList<LogbookMedia> visibleMedia() const;

    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void refresh();
    // A row's own action, as Return on it: the editor.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void edit(const QString &mediaId);
    Q_INVOKABLE void share(const QString &mediaId);
    Q_INVOKABLE void askDelete(const QString &mediaId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    [[nodiscard]] QCoro::Task<> shareFlow(QString token, LogbookMedia item);
    [[nodiscard]] QCoro::Task<> deleteFlow(QString token, QString mediaId);

Q_SIGNALS:
    void listsChanged();
    void confirmChanged();

private:
    // Fails as a whole; a wait that ends after the tab closed stops it.
    [[nodiscard]] QCoro::Task<> shareItem(QString token, LogbookMedia item);
    RunStyle inSnack(const char *failureKey);
    void retranslate() override {
        rebuild();
        Q_EMIT confirmChanged();
    }
    void rebuild();
    const LogbookMedia *mediaOf(const QString &id) const;
    QString token() const;
    [[nodiscard]] QCoro::Task<> afterEditor(QCoro::Task<bool> editor);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    std::function<Session()> m_session;
    LogbookMediaScreens m_screens;
    QList<LogbookMedia> m_media;
    QList<int> m_visible; // into m_media, in the shown order
    QString m_search;
    bool m_newestFirst = true;
    bool m_loaded = false;
    QString m_deleteId;
    KeyedListModel *m_rows;
};
