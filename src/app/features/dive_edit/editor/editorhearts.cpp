/*
 * Shows a dive's hearts and changes the diver's own one optimistically. toggle() starts
 * toggleTask() detached, which alters count and flag at once, sends the request and then either
 * takes over the service's answer or restores the old values. m_sending spans that whole time and
 * keeps a second toggle from starting.
 */
#include "features/dive_edit/editor/editorhearts.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <algorithm>

using l10n::t;

namespace {

// Token and id are taken by value because the coroutine frame must keep them across the await.
[[nodiscard]] QCoro::Task<HeartState> sendHeart(HttpPelarvindeApi *api, QString token, QString diveId, bool hearted) {
    if (hearted) co_return co_await api->setDiveHeart(token, diveId);
    co_return co_await api->clearDiveHeart(token, diveId);
}

} // namespace

EditorHearts::EditorHearts(Setup setup, QObject *parent)
    : ScreenState(parent)
    , m_setup(std::move(setup)) {}

QString EditorHearts::namesLine() const {
    if (m_setup.readOnly || m_names.isEmpty()) return QString();
    return t("heartsFrom", {{QStringLiteral("names"), m_names.join(QStringLiteral(", "))}});
}

// Replaces all three values together; toggleTask() changes only count and flag, so the names stay
// as last given here.
void EditorHearts::show(qint64 count, bool hearted, const QStringList &names) {
    m_count = count;
    m_hearted = hearted;
    m_names = names;
    Q_EMIT changed();
}

void EditorHearts::toggle() {
    runDetached(toggleTask(), "changing a dive's heart");
}

QCoro::Task<> EditorHearts::toggleTask() {
    const QString token = m_setup.token ? m_setup.token() : QString();
    if (token.isEmpty() || !m_setup.api || !m_setup.diveId || m_sending) co_return;
    const bool oldHearted = m_hearted;
    const qint64 oldCount = m_count;
    m_hearted = !oldHearted;
    // The floor covers a stale count: taking back a heart at count 0 stays at 0 instead of showing
    // -1, while giving one at 4 shows 5.
    m_count = m_hearted ? oldCount + 1 : std::max<qint64>(0, oldCount - 1);
    m_sending = true;
    Q_EMIT changed();
    QCoro::Task<HeartState> task = sendHeart(m_setup.api, token, *m_setup.diveId, m_hearted);
    // The service's count wins over the local guess, since others may have given hearts meanwhile.
    // onHeart is called only here, so listeners never hear of a value that is later rolled back.
    std::function<void(HeartState)> apply = [this](HeartState answer) {
        m_count = answer.heartCount;
        m_hearted = answer.hearted;
        m_sending = false;
        Q_EMIT changed();
        if (m_setup.onHeart) m_setup.onHeart(m_count, m_hearted);
    };
    // Restores the pair saved before the change and clears m_sending, so that the diver can try
    // again after the message.
    RunStyle style{false, nullptr, [this, oldHearted, oldCount](const QString &text) {
                       m_hearted = oldHearted;
                       m_count = oldCount;
                       m_sending = false;
                       Q_EMIT changed();
                       if (m_setup.snackBars) m_setup.snackBars->show(text);
                   }};
    (void)co_await act(std::move(task), std::move(apply), std::move(style));
}
