#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QString>
#include <optional>

class HttpPelarvindeApi;
struct NewCatalogGroup;

// What the trip and category editors share: the name, the four flags and the save, which
// creates a new group or writes the whole of an existing one.
class CatalogGroupEditorState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY changed)
    Q_PROPERTY(bool printable READ printable WRITE setPrintable NOTIFY changed)
    Q_PROPERTY(bool displayed READ displayed WRITE setDisplayed NOTIFY changed)
    Q_PROPERTY(bool calcStats READ calcStats WRITE setCalcStats NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    bool isNew() const { return !m_existing.has_value(); }
    const QString &name() const { return m_name; }
    bool locked() const { return m_locked; }
    bool printable() const { return m_printable; }
    bool displayed() const { return m_displayed; }
    bool calcStats() const { return m_calcStats; }
    bool saving() const { return busy(); }
    void setName(const QString &text);
    void setLocked(bool on);
    void setPrintable(bool on);
    void setDisplayed(bool on);
    void setCalcStats(bool on);

    Q_INVOKABLE void save();

Q_SIGNALS:
    void changed();
    // The sheet closes; with true after a save.
    void closeRequested(bool saved);

protected:
    CatalogGroupEditorState(HttpPelarvindeApi *api, Session session, QString kind,
                            std::optional<CatalogGroup> existing, QObject *parent);

    // The dates of a trip; a category has none.
    virtual void fillNew(NewCatalogGroup &group) const { Q_UNUSED(group); }
    virtual void fillExisting(CatalogGroup &group) const { Q_UNUSED(group); }
    const std::optional<CatalogGroup> &existing() const { return m_existing; }

private:
    // The create or the patch, started.
    [[nodiscard]] QCoro::Task<CatalogGroup> writeCall(const QString &token) const;
    [[nodiscard]] QCoro::Task<> saveFlow(QString token);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    QString m_kind;
    std::optional<CatalogGroup> m_existing;
    QString m_name;
    bool m_locked = false;
    bool m_printable = true;
    bool m_displayed = true;
    bool m_calcStats = true;
};
