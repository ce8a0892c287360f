/*
 * Decides after a wait whether its result may still touch the screen, and works out busy from what
 * is still running. A ticket taken before the wait is compared afterwards with the generation of
 * the screen or of its lane. started() and finished() bracket the wait and keep the flag and the
 * count that showBusy() reads.
 */
#include "root/screenstate.h"

#include "l10n/uicopy.h"

ScreenState::ScreenState(QObject *parent)
    : QObject(parent) {
    m_languageListener = UiCopy::boundLanguageChanged().add([this] {
        if (m_closed) return;
        rewordFailure();
        retranslate();
    });
}

ScreenState::~ScreenState() {
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

// A lane's ticket is compared with the lane's own counter, so a newer screen load leaves it alive.
// An action has no generation and needs only an open state.
bool ScreenState::Ticket::alive() const {
    if (!m_state || m_state->m_closed) return false;
    if (m_lane) return *m_generation == m_lane->m_generation;
    return !m_generation || *m_generation == m_state->m_generation;
}

void ScreenState::close() {
    // Set before setBusy() emits, so a handler of busyChanged already finds the screen closed.
    m_closed = true;
    ++m_generation;
    m_loading = false;
    m_acting = 0;
    m_held = false;
    setBusy(false);
    // The states it owns (an editor's sections) go with it.
    for (ScreenState *part : findChildren<ScreenState *>(QString(), Qt::FindDirectChildrenOnly))
        if (!part->m_closed) part->close();
}

QCoro::Task<bool> ScreenState::whileOpen(QCoro::Task<> task) {
    const Ticket ticket = beginAction();
    co_await std::move(task);
    co_return ticket.alive();
}

// Screen loads share one flag, as only the newest counts; actions and lane loads can overlap, so
// they are counted.
void ScreenState::started(const Ticket &ticket, bool showsBusy) {
    // A quiet load still replaces a busy one before it: that one's end no longer counts.
    if (ticket.m_generation && !ticket.m_lane)
        m_loading = showsBusy;
    else if (showsBusy)
        ++m_acting;
    showBusy();
}

bool ScreenState::finished(const Ticket &ticket, bool showsBusy) {
    if (!ticket.m_state || m_closed) return false;
    if (!ticket.m_generation || ticket.m_lane) {
        if (showsBusy && m_acting > 0) --m_acting;
    } else if (*ticket.m_generation == m_generation) {
        // Reached only by the newest load: when load 1 ends while load 2 runs, 1 differs from 2
        // and the flag stays load 2's.
        m_loading = false;
    }
    showBusy();
    return true;
}

void ScreenState::showBusy() {
    setBusy(m_held || m_loading || m_acting > 0);
}

void ScreenState::holdBusy() {
    if (m_closed) return;
    m_held = true;
    showBusy();
}

ScreenState::Ticket ScreenState::beginLoad() {
    return Ticket(this, ++m_generation);
}

ScreenState::Ticket ScreenState::beginLoad(LoadLane &lane) {
    return Ticket(this, ++lane.m_generation, &lane);
}

ScreenState::Ticket ScreenState::beginAction() const {
    return Ticket(const_cast<ScreenState *>(this), std::nullopt);
}

void ScreenState::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ScreenState::setErrorText(const QString &text) {
    // Forgets the failure behind the old text, so a language change does not overwrite this one.
    m_shownFailure = nullptr;
    m_shownCopyKey.reset();
    putErrorText(text);
}

void ScreenState::putErrorText(const QString &text) {
    if (text == m_errorText) return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void ScreenState::showFailure(const std::exception_ptr &error, const char *fallbackKey) {
    const char *key = fallbackKey ? fallbackKey : m_failureKey;
    setErrorText(describeFailure(error, key));
    if (m_errorText.isEmpty()) return;
    // Remembered only after setErrorText(), which clears it.
    m_shownFailure = error;
    m_shownFailureKey = key;
    // A text the client worded from the copy table comes back as it was worded; found
    // again by its key, it follows the language too.
    m_shownCopyKey = UiCopy::keyOfText(UiCopy::boundLanguage(), m_errorText);
}

void ScreenState::rewordFailure() {
    if (!m_shownFailure) return;
    // Goes through putErrorText(), since setErrorText() would drop the failure and the next
    // language change could not reword it.
    putErrorText(m_shownCopyKey ? l10n::t(m_shownCopyKey->toUtf8().constData())
                                : describeFailure(m_shownFailure, m_shownFailureKey));
}
