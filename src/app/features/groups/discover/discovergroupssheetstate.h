#pragma once

#include "api/records/grouprecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// Finds groups open to discovery by a text, and joins one or asks to join it.
class DiscoverGroupsSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDiscoverGroupsSheet")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorTextChanged)
    Q_PROPERTY(KeyedListModel *groups READ groups CONSTANT)
public:
    struct Screens {
        // The group's page above the sheet; completes when it closes.
        std::function<QCoro::Task<>(GroupCard card)> openGroup;
    };
    DiscoverGroupsSheetState(HttpPelarvindeApi *api, Session session, Screens screens, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &text);
    bool searching() const { return busy(); }
    const QString &error() const { return errorText(); }
    KeyedListModel *groups() const { return m_rows; }

    Q_INVOKABLE void search();
    Q_INVOKABLE void join(const QString &groupId);
    Q_INVOKABLE void open(const QString &groupId);

Q_SIGNALS:
    void changed();
    // A join went through: the sheet closes.
    void joined();

private:
    void retranslate() override { rebuild(); }
    void rebuild();
    [[nodiscard]] QCoro::Task<> searchFlow(QString token, QString query);
    [[nodiscard]] QCoro::Task<> joinFlow(QString token, QString groupId);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    Screens m_screens;
    QString m_query;
    QList<GroupCard> m_items;
    QSet<QString> m_joining;
    KeyedListModel *m_rows;
};

// Opens the sheet on the service's default list; completes when it closes.
[[nodiscard]] QCoro::Task<> showDiscoverGroupsSheet(HttpPelarvindeApi *api, std::function<Session()> session);
