#include "features/dive_edit/editor/newdivepagestate.h"

#include "api/httppelarvindeapi.h"

// ---- The log level a new dive starts with ---------------------------------------------

QCoro::Task<> NewDivePageState::chooseDefaultLogLevel(Ticket ticket) {
    if (isEditing()) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    QCoro::Task<ProfileMe> ask = m_services.api->getProfile(token);
    std::function<void(ProfileMe)> apply = [this, ticket](ProfileMe profile) {
        const QString candidate = profile.defaultLogLevel;
        if (!ticket || candidate == m_logLevel) return;
        if (candidate != QLatin1String("basic") && candidate != QLatin1String("advanced") &&
            candidate != QLatin1String("professional"))
            return;
        hydrate([&] { m_logLevel = candidate; });
        const DiveEditorContext c = context();
        for (const auto &entry : m_sections)
            if (entry.second) entry.second->levelChanged(c);
        Q_EMIT formChanged();
    };
    RunStyle quiet = quietly();
    (void)co_await act(std::move(ask), std::move(apply), std::move(quiet));
}

QCoro::Task<> NewDivePageState::rememberLevel(QString level) {
    if (isEditing() || m_options.readOnly || !m_services.api) co_return;
    if (level != QLatin1String("basic") && level != QLatin1String("advanced") &&
        level != QLatin1String("professional"))
        co_return;
    const QString token = accessToken();
    if (token.isEmpty()) co_return;
    ProfileChanges changes;
    changes.defaultLogLevel = level;
    // Only a default for the next dive: a failure goes unsaid.
    QCoro::Task<ProfileMe> patch = m_services.api->patchProfile(token, changes);
    std::function<void(ProfileMe)> done;
    RunStyle quiet = quietly();
    (void)co_await act(std::move(patch), std::move(done), std::move(quiet));
}
