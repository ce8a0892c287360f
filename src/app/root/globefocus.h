#pragma once

#include <QObject>
#include <QString>
#include <optional>

// What a screen inside the shell sees of the globe's selection and asks of it: the dive or
// site the globe lights up, and a reload counter that a change of the dives moves on. The
// shell owns the selection and hands it over; screens below the shell know only this.
class GlobeFocus : public QObject {
    Q_OBJECT
public:
    ~GlobeFocus() override = default;

    // The dive (with its site) or the site alone that the globe lights up.
    virtual std::optional<QString> focusedDiveId() const = 0;
    // The site lit up, else the site selected on the globe.
    virtual std::optional<QString> focusedSiteId() const = 0;
    virtual qint64 reloadTick() const = 0;

    virtual void highlightDive(const QString &diveId, const std::optional<QString> &siteId) = 0;
    virtual void highlightSite(const QString &siteId) = 0;
    // The dives changed: everything that shows them loads again.
    virtual void requestReload() = 0;

Q_SIGNALS:
    void changed();
    void reloadRequested();

protected:
    explicit GlobeFocus(QObject *parent = nullptr)
        : QObject(parent) {}
};
