#pragma once

#include "api/records/namedentity.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// The search for the catalogue site an own site is tied to: the catalogue's hits for the
// typed name, newest search first.
class SiteLinkCatalogDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the site page")
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(KeyedListModel *hits READ hitsModel CONSTANT)
public:
    SiteLinkCatalogDialogState(HttpPelarvindeApi *api, QString accessToken, QObject *parent = nullptr);

    bool searching() const { return m_searching; }
    KeyedListModel *hitsModel() const { return m_rows; }
    const QList<NamedEntity> &hits() const { return m_hits; }

    // Every change of the field: two or more characters ask the service.
    Q_INVOKABLE void search(const QString &text);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static QCoro::Task<QList<NamedEntity>> searchCatalog(HttpPelarvindeApi *api, QString token,
                                                                       QString text);
    [[nodiscard]] QCoro::Task<> runSearch(QString text);
    void setHits(QList<NamedEntity> hits);

    HttpPelarvindeApi *m_api;
    QString m_token;
    LoadLane m_lane;
    bool m_searching = false;
    QList<NamedEntity> m_hits;
    KeyedListModel *m_rows;
};

// The dialog over the navigator: the chosen catalogue site, or nothing.
[[nodiscard]] QCoro::Task<std::optional<NamedEntity>> showSiteLinkCatalogDialog(HttpPelarvindeApi *api,
                                                                                QString accessToken);
// "Link to the catalogue?" for the two names: true only from its link button.
[[nodiscard]] QCoro::Task<bool> askSiteLinkConfirm(QString fromName, QString toName);
