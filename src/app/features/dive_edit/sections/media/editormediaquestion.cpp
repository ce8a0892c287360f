/*
 * Holds one yes/no question at a time and hands its answer to the coroutine that asked. ask()
 * stores the texts, opens the dialog and waits for answered(), while answer() and dismiss() both
 * end in close(), which emits that signal.
 */
#include "features/dive_edit/sections/media/editormediaquestion.h"

#include "l10n/uicopy.h"

#include <qcoro/qcorosignal.h>

EditorQuestion::EditorQuestion(QObject *parent)
    : QObject(parent)
    , m_languageListener(UiCopy::boundLanguageChanged().add([this] {
        if (!m_open || !m_ask.retext) return;
        m_ask.retext(m_ask);
        Q_EMIT openChanged();
    })) {}

EditorQuestion::~EditorQuestion() {
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

QCoro::Task<std::optional<bool>> EditorQuestion::ask(Ask ask) {
    if (m_open) co_return std::nullopt;
    if (ask.retext) ask.retext(ask);
    if (ask.confirmKey.isEmpty()) ask.confirmKey = ask.key + QStringLiteral("-yes");
    if (ask.cancelKey.isEmpty()) ask.cancelKey = ask.key + QStringLiteral("-no");
    m_ask = std::move(ask);
    m_open = true;
    Q_EMIT openChanged();
    const int answer = co_await qCoro(this, &EditorQuestion::answered);
    if (answer < 0) co_return std::nullopt;
    co_return answer == 1;
}

void EditorQuestion::answer(bool yes) {
    close(yes ? 1 : 0);
}

void EditorQuestion::dismiss() {
    close(-1);
}

void EditorQuestion::close(int answer) {
    if (!m_open) return;
    // Cleared before answered() goes out, so a resumed asker finds the question closed and can put
    // the next one.
    m_open = false;
    Q_EMIT openChanged();
    Q_EMIT answered(answer);
}
