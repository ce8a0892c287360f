#pragma once

#include "api/records/milestonerecords.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// The diver's milestones on four shelves, the latest on top, and the switch of the
// celebration sheets.
class MilestonesPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showMilestonesPage")
    Q_PROPERTY(bool loading READ loading NOTIFY itemsChanged)
    Q_PROPERTY(bool uiEnabled READ uiEnabled NOTIFY uiEnabledChanged)
    // Each shelf: name, titleKey, items (code, unlocked, titleKey, bodyKey, dateText).
    Q_PROPERTY(QVariantList shelves READ shelves NOTIFY itemsChanged)
    // The latest unlocked item as one of the shelf items, or an empty map.
    Q_PROPERTY(QVariant latest READ latest NOTIFY itemsChanged)
public:
    MilestonesPageState(HttpPelarvindeApi *api, Session session, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool uiEnabled() const { return m_uiEnabled; }
    QVariantList shelves() const;
    QVariantMap latest() const;

    [[nodiscard]] QCoro::Task<> load();
    Q_INVOKABLE void setUi(bool enabled);
    Q_INVOKABLE void openDetail(const QString &code);
    Q_INVOKABLE void closePage() { close(); }

    // The latest unlocked of the items: later ones win only with a later unlock time.
    static std::optional<qsizetype> latestIndex(const QList<MilestoneShelfItem> &items);
    const QList<MilestoneShelfItem> &items() const { return m_items; }

Q_SIGNALS:
    void itemsChanged();
    void uiEnabledChanged();

private:
    void retranslate() override { Q_EMIT itemsChanged(); }
    QVariantMap itemMap(const MilestoneShelfItem &item) const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    Session m_session;
    QList<MilestoneShelfItem> m_items;
    bool m_loading = true;
    bool m_uiEnabled = true;
};

// Pushes the milestones page on the current navigator; completes when it closes.
[[nodiscard]] QCoro::Task<> showMilestonesPage(HttpPelarvindeApi *api, Session session);
