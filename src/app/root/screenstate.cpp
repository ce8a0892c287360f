#include "root/screenstate.h"

ScreenState::ScreenState(QObject *parent)
    : QObject(parent) {}

ScreenState::~ScreenState() = default;

bool ScreenState::Ticket::alive() const {
    if (!m_state || m_state->m_closed) return false;
    return !m_generation || *m_generation == m_state->m_generation;
}

void ScreenState::close() {
    m_closed = true;
    ++m_generation;
    setBusy(false);
}

ScreenState::Ticket ScreenState::beginLoad() {
    return Ticket(this, ++m_generation);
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
    if (text == m_errorText) return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void ScreenState::showFailure(const std::exception_ptr &error, const char *fallbackKey) {
    setErrorText(describeFailure(error, fallbackKey));
}
