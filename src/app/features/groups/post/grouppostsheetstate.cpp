/*
 * Keeps the edited title, body and link in memory and builds the result map from them. The setters
 * emit formChanged only on a real change, and draft trims the texts, normalises the link and adds
 * the cover pick.
 */
#include "features/groups/post/grouppostsheetstate.h"

#include "features/groups/post/grouplinks.h"
#include "l10n/uicopy.h"

GroupPostSheetState::GroupPostSheetState(QString kind, std::optional<GroupPost> existing, HttpPelarvindeApi *api,
                                         QString accessToken, GroupCoverStart cover, QObject *parent)
    : ScreenState(parent)
    , m_kind(std::move(kind))
    , m_editing(existing.has_value()) {
    // A mediaId already given by the caller wins; otherwise an edited post starts with its stored
    // picture. This must come before cover is moved into GroupCoverChoice.
    if (existing && !cover.mediaId) cover.mediaId = existing->coverMediaId;
    m_cover = new GroupCoverChoice(api, std::move(accessToken), QStringLiteral("group-post-photo-preview-"),
                                   std::move(cover), this);
    if (existing) {
        m_title = existing->title;
        m_body = existing->body;
        m_link = existing->linkUrl;
    }
}

QString GroupPostSheetState::heading() const {
    if (news()) return l10n::t(m_editing ? "groupEditNews" : "groupNewNews");
    return l10n::t(m_editing ? "groupEditDiscussion" : "groupNewDiscussion");
}

void GroupPostSheetState::setTitle(const QString &text) {
    if (text == m_title) return;
    m_title = text;
    Q_EMIT formChanged();
}

void GroupPostSheetState::setBody(const QString &text) {
    if (text == m_body) return;
    m_body = text;
    Q_EMIT formChanged();
}

void GroupPostSheetState::setLink(const QString &text) {
    if (text == m_link) return;
    m_link = text;
    Q_EMIT formChanged();
}

QVariantMap GroupPostSheetState::draft() const {
    const QString title = m_title.trimmed();
    const QString body = m_body.trimmed();
    // The same test as canSave: a title of blanks only trims to nothing, and the empty map tells
    // the opener there is no draft.
    if (title.isEmpty() || body.isEmpty()) return {};
    QVariantMap out{{QStringLiteral("title"), title},
                    {QStringLiteral("body"), body},
                    {QStringLiteral("linkUrl"), normalizeGroupLinkUrl(m_link)}};
    putGroupCoverPick(out, m_cover->chosen());
    return out;
}
