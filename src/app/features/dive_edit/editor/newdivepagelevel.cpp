/*
 * Handles the parts of the editor state that depend on the diver's profile and buddies: the log
 * level a new dive starts with, and the visibility for buddies. Requests go through act with a
 * quiet style, and their apply functions change the form and then signal it. The level is read
 * from the profile at loading and written back by rememberLevel, so one dive's choice becomes the
 * next one's start.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "api/httppelarvindeapi.h"
#include "features/dive_edit/sections/media/editormediaquestion.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "l10n/uicopy.h"

using l10n::t;

// ---- The log level a new dive starts with ---------------------------------------------

QCoro::Task<> NewDivePageState::chooseDefaultLogLevel(Ticket ticket) {
    if (isEditing()) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    QCoro::Task<ProfileMe> ask = m_services.api->getProfile(token);
    std::function<void(ProfileMe)> apply = [this, ticket](ProfileMe profile) {
        const QString candidate = profile.defaultLogLevel;
        // The diver may have picked a level while the request ran, and that choice wins over the
        // profile. A dead ticket means the answer belongs to an earlier load.
        if (!ticket || m_levelChosen || candidate == m_logLevel) return;
        if (candidate != QLatin1String("basic") && candidate != QLatin1String("advanced") &&
            candidate != QLatin1String("professional"))
            return;
        hydrate([&] { m_logLevel = candidate; });
        // Taken after the level is set, so that the sections are told of the new level and not the
        // old one.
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
    // Only the level is set in the changes; the rest of the profile isn't mentioned.
    ProfileChanges changes;
    changes.defaultLogLevel = level;
    // Only a default for the next dive: a failure goes unsaid.
    QCoro::Task<ProfileMe> patch = m_services.api->patchProfile(token, changes);
    std::function<void(ProfileMe)> done;
    RunStyle quiet = quietly();
    (void)co_await act(std::move(patch), std::move(done), std::move(quiet));
}

// ---- Privacy for buddies ------------------------------------------------------------

void NewDivePageState::applyBuddyLinks(const QList<BuddyLinkItem> &links) {
    // The list is replaced, not added to. A link counts only if it is accepted and names the
    // peer's user id.
    m_buddyLinks.clear();
    for (const BuddyLinkItem &link : links)
        if (link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty()) m_buddyLinks << link;
    if (auto *buddy = qobject_cast<DiveBuddySection *>(sectionNamed(QStringLiteral("buddy"))))
        buddy->setBuddyLinks(m_buddyLinks);
}

QCoro::Task<> NewDivePageState::askBuddiesVisibility() {
    // The save check shows one question at a time, so a second call while one is open does
    // nothing.
    if (m_saveCheck->isOpen()) co_return;
    const Ticket open = beginAction();
    EditorQuestion::Ask ask;
    ask.key = QStringLiteral("privacy-buddies-prompt");
    ask.confirmKey = QStringLiteral("privacy-buddies-open");
    ask.cancelKey = QStringLiteral("privacy-buddies-later");
    ask.retext = [](EditorQuestion::Ask &a) {
        a.title = t("noLinkedBuddies");
        a.text = t("buddyVisAfterLink") + QLatin1Char(' ') + t("diveHiddenUntilAccept") + QLatin1Char(' ') +
                 t("inviteSomeoneNow");
        a.confirmText = t("openBuddies");
        a.cancelText = t("later");
    };
    const std::optional<bool> answer = co_await m_saveCheck->ask(std::move(ask));
    if (!open) co_return;
    // Set whatever the answer was: "later" also chooses buddies, and the answer only decides
    // whether the buddy sheet opens.
    m_visibility = QStringLiteral("buddies");
    Q_EMIT formChanged();
    if (!answer || !*answer || !m_services.openBuddies) co_return;
    QCoro::Task<> sheet = m_services.openBuddies();
    if (!co_await whileOpen(std::move(sheet))) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    // Links accepted meanwhile let the footer say who sees the dive; unreachable, it stays.
    QCoro::Task<QList<BuddyLinkItem>> listing = m_services.api->listBuddyLinks(token, QStringLiteral("accepted"));
    std::function<void(QList<BuddyLinkItem>)> apply = [this](QList<BuddyLinkItem> links) {
        applyBuddyLinks(links);
        Q_EMIT formChanged();
    };
    RunStyle quiet = quietly();
    (void)co_await act(std::move(listing), std::move(apply), std::move(quiet));
}
