/*
 * Holds the editable copy of a group's name and flags and writes it to the server on save. The
 * setters touch only that copy and emit one shared signal when a value really changes. Saving
 * checks the input, builds a create or a patch from the copy, and asks the sheet to close with
 * true once the write has succeeded.
 */
#include "features/catalog/editors/groupeditorbase.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"


CatalogGroupEditorState::CatalogGroupEditorState(HttpPelarvindeApi *api, Session session, QString kind,
                                                 std::optional<CatalogGroup> existing, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_kind(std::move(kind))
    , m_existing(std::move(existing)) {
    const bool trip = m_kind == QLatin1String("trip");
    // Tests the member because the parameter has already been moved from. A trip has one failure
    // text for both cases, a category one for each.
    setFailureKey(trip ? "errTripSave" : (m_existing ? "errCatEdit" : "errCatAdd"));
    // The saving property reads busy() but notifies through changed, so without this link its
    // bindings would go stale.
    connect(this, &ScreenState::busyChanged, this, &CatalogGroupEditorState::changed);
    if (m_existing) {
        m_name = m_existing->name;
        m_locked = m_existing->locked;
        m_printable = m_existing->printable;
        m_displayed = m_existing->displayed;
        m_calcStats = m_existing->calcStats;
    }
}

void CatalogGroupEditorState::setName(const QString &text) {
    if (text == m_name) return;
    m_name = text;
    Q_EMIT changed();
}

void CatalogGroupEditorState::setLocked(bool on) {
    if (on == m_locked) return;
    m_locked = on;
    Q_EMIT changed();
}

void CatalogGroupEditorState::setPrintable(bool on) {
    if (on == m_printable) return;
    m_printable = on;
    Q_EMIT changed();
}

void CatalogGroupEditorState::setDisplayed(bool on) {
    if (on == m_displayed) return;
    m_displayed = on;
    Q_EMIT changed();
}

void CatalogGroupEditorState::setCalcStats(bool on) {
    if (on == m_calcStats) return;
    m_calcStats = on;
    Q_EMIT changed();
}

void CatalogGroupEditorState::save() {
    const QString token = m_session.accessToken.value_or(QString());
    // These cases return without any message; the busy test keeps a second tap from starting
    // another write.
    if (token.isEmpty() || busy() || !m_api) return;
    if (m_name.trimmed().isEmpty()) {
        setErrorText(l10n::t("enterName"));
        return;
    }
    runDetached(saveFlow(token), "saving a trip or category");
}

QCoro::Task<CatalogGroup> CatalogGroupEditorState::writeCall(const QString &token) const {
    if (m_existing) {
        CatalogGroup::Changes changes;
        changes.name = m_name.trimmed();
        changes.locked = m_locked;
        changes.printable = m_printable;
        changes.displayed = m_displayed;
        changes.calcStats = m_calcStats;
        // Starts from the loaded record, then lets the subclass hook adjust the copy, so
        // m_existing itself stays as it was.
        CatalogGroup group = m_existing->copyWith(changes);
        fillExisting(group);
        return m_api->patchCatalogGroup(token, std::move(group));
    }
    NewCatalogGroup group;
    group.kind = m_kind;
    group.name = m_name.trimmed();
    group.locked = m_locked;
    group.printable = m_printable;
    group.displayed = m_displayed;
    group.calcStats = m_calcStats;
    fillNew(group);
    return m_api->createCatalogGroup(token, std::move(group));
}

// The token is taken by value because the coroutine can outlive the local string in save().
QCoro::Task<> CatalogGroupEditorState::saveFlow(QString token) {
    // Closed meanwhile: the opener already has its answer, and nothing here is shown.
    std::function<void(CatalogGroup)> saved = [this](CatalogGroup) { Q_EMIT closeRequested(true); };
    QCoro::Task<CatalogGroup> writing = writeCall(token);
    (void)co_await act(std::move(writing), std::move(saved));
}
