#pragma once

#include "root/globefocus.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The globe's shared selection, owned by the shell and read by everything inside it: the
// selected site (the one kind of selection the shell itself acts on), log mode, and a
// reload counter that the globe and the logbook follow. The globe adds its other kinds of
// selection (clusters, regions) when it lands. Screens inside the shell see it as a focus.
class GlobeSelectionController : public GlobeFocus {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell owns the globe selection")
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool logMode READ logMode NOTIFY changed)
    Q_PROPERTY(qint64 reloadTick READ reloadTick NOTIFY reloadRequested)
public:
    struct SiteSelection {
        QString siteId; // the catalogue site id
        QString label;
    };

    explicit GlobeSelectionController(QObject *parent = nullptr);

    bool hasSelection() const { return m_selected || m_site.has_value(); }
    const std::optional<SiteSelection> &site() const { return m_site; }
    bool logMode() const { return m_logMode; }
    qint64 reloadTick() const override { return m_reloadTick; }

    void selectSite(SiteSelection site);
    // A selection that is not a site (a cluster, a region).
    void selectOther();
    Q_INVOKABLE void clear();
    // Entering log mode drops the selection.
    void setLogMode(bool logMode);
    Q_INVOKABLE void requestReload() override;

    // The dive (with its site) or the site alone that the globe lights up; highlighting
    // drops a site selection of another site. Notifies only on a change.
    const std::optional<QString> &highlightedDiveId() const { return m_highlightedDive; }
    const std::optional<QString> &highlightedSiteId() const { return m_highlightedSite; }
    void highlightDive(const QString &diveId, const std::optional<QString> &siteId) override;
    void highlightSite(const QString &siteId) override;
    std::optional<QString> focusedDiveId() const override { return m_highlightedDive; }
    std::optional<QString> focusedSiteId() const override;

private:
    std::optional<SiteSelection> m_site;
    bool m_selected = false;
    bool m_logMode = false;
    qint64 m_reloadTick = 0;
    std::optional<QString> m_highlightedDive;
    std::optional<QString> m_highlightedSite;
};

// Through which the shell opens the globe search; the globe's search bar follows it.
class GlobeSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell owns the globe search")
    Q_PROPERTY(int openCount READ openCount NOTIFY openRequested)
public:
    explicit GlobeSearchController(QObject *parent = nullptr);
    int openCount() const { return m_openCount; }
    Q_INVOKABLE void open();

Q_SIGNALS:
    void openRequested();

private:
    int m_openCount = 0;
};
