/*
 * Runs the actions a viewer can take on one group post. Each action first checks that nothing else
 * is running and that there is an access token, then hands a request task to run. run passes the
 * task to act with a callback that emits changed and a style that sends the failure text to the
 * snack function. The post, card and comment rows are copies taken at construction, and a finished
 * action does not update them.
 */
#include "features/groups/home/groupthreadsheetstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "platform/detached.h"

GroupThreadSheetState::GroupThreadSheetState(HttpPelarvindeApi *api, Session session, GroupCard card, GroupPost post,
                                             QList<GroupComment> comments, std::function<void(QString)> snack,
                                             QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_card(std::move(card))
    , m_post(std::move(post))
    , m_snack(std::move(snack))
    , m_comments(new KeyedListModel("key", {"key", "commentId", "author", "body", "canDelete"}, this)) {
    const QString me = m_session.userId.value_or(QString());
    QList<QVariantMap> rows;
    // An admin may delete each comment, others only their own. Without a user id me is empty, and
    // the isEmpty test keeps it from matching a comment whose authorId is empty too.
    for (const GroupComment &c : comments)
        rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("group-comment-") + c.id},
                            {QStringLiteral("commentId"), c.id},
                            {QStringLiteral("author"), c.authorName},
                            {QStringLiteral("body"), c.body},
                            {QStringLiteral("canDelete"), m_card.isAdmin() || (!me.isEmpty() && c.authorId == me)}};
    m_comments->setRows(rows);
}

bool GroupThreadSheetState::canReact() const {
    // membership is read only once the card has passed isActive, so these two returns must stay in
    // this order.
    if (!m_card.isActive() || m_card.frozen || m_post.locked) return false;
    return !m_card.viewerMuted && !m_card.membership->muted;
}

void GroupThreadSheetState::setDraft(const QString &text) {
    if (text == m_draft) return;
    m_draft = text;
    Q_EMIT draftChanged();
}

QCoro::Task<> GroupThreadSheetState::run(QCoro::Task<> action) {
    std::function<void()> done = [this] { Q_EMIT changed(); };
    RunStyle inSnack{true, "groupModerateError", [this](const QString &text) {
                         if (m_snack) m_snack(text);
                     }};
    (void)co_await act(std::move(action), std::move(done), std::move(inSnack));
}

QCoro::Task<> GroupThreadSheetState::reactCall(QString accessToken, std::optional<QString> kind) {
    (void)co_await m_api->reactGroupPost(accessToken, m_card.id, kind, m_post.id);
}

QCoro::Task<> GroupThreadSheetState::lockCall(QString accessToken, bool locked) {
    GroupPostChanges changes;
    changes.locked = locked;
    (void)co_await m_api->patchGroupPost(accessToken, m_card.id, m_post.id, changes);
}

QCoro::Task<> GroupThreadSheetState::commentCall(QString accessToken, QString body) {
    (void)co_await m_api->createGroupComment(accessToken, body, m_card.id, m_post.id);
}

void GroupThreadSheetState::react(const QString &kind) {
    // A QCoro task starts as soon as it is created, so these checks have to come before reactCall
    // is called.
    if (busy() || token().isEmpty() || !canReact()) return;
    // Picking the reaction already set sends none: with "heart" stored, "heart" sends nullopt
    // while "thumb" sends "thumb".
    const std::optional<QString> sent = reaction() == kind ? std::nullopt : std::optional<QString>(kind);
    runDetached(run(reactCall(token(), sent)), "reacting in a discussion");
}

void GroupThreadSheetState::toggleLock() {
    if (busy() || token().isEmpty() || !canLock()) return;
    runDetached(run(lockCall(token(), !m_post.locked)), "locking a discussion");
}

void GroupThreadSheetState::deleteComment(const QString &commentId) {
    if (busy() || token().isEmpty()) return;
    runDetached(run(m_api->deleteGroupComment(token(), commentId, m_card.id, m_post.id)), "deleting a comment");
}

void GroupThreadSheetState::send() {
    // Trimmed before the checks, so a draft of blanks only is not sent.
    const QString text = m_draft.trimmed();
    if (busy() || token().isEmpty() || !canComment() || text.isEmpty()) return;
    runDetached(run(commentCall(token(), text)), "commenting in a discussion");
}
