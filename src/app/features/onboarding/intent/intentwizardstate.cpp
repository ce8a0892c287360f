/*
 * Walks through three questions (uses, level, next) and hands back the answers when its route
 * closes. m_step decides which choices are offered and which field toggle() writes, so choices(),
 * choicePrefix(), selectedChoices() and toggle() must agree on the step numbers. Moves and picks
 * emit changed(), while finishing and skipping emit closeRequested(), from which
 * showIntentWizard() takes the outcome.
 */
#include "features/onboarding/intent/intentwizardstate.h"

#include "widgets/navigator/appnavigator.h"

#include <algorithm>
#include <memory>

IntentWizardState::IntentWizardState(IntentPrefs initial, QObject *parent)
    : ScreenState(parent)
    , m_level(std::move(initial.level))
    , m_next(std::move(initial.next)) {
    // Drops duplicates but keeps the order, which toggle() reads as oldest first.
    for (const QString &use : initial.uses)
        if (!m_uses.contains(use)) m_uses << use;
}

QStringList IntentWizardState::choices() const {
    switch (m_step) {
    case 0:
        return {QStringLiteral("log"), QStringLiteral("discover"), QStringLiteral("horizon"), QStringLiteral("life"),
                QStringLiteral("import")};
    case 1:
        return {QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("professional")};
    default:
        return {QStringLiteral("dive"), QStringLiteral("import"), QStringLiteral("globe")};
    }
}

QString IntentWizardState::choicePrefix() const {
    switch (m_step) {
    case 0:
        return QStringLiteral("use");
    case 1:
        return QStringLiteral("level");
    default:
        return QStringLiteral("next");
    }
}

IntentPrefs IntentWizardState::result() const {
    IntentPrefs out;
    // Set after a skip as well; only the finished flag in the outcome tells the two apart.
    out.done = true;
    out.uses = m_uses;
    out.level = m_level;
    out.next = m_next;
    return out;
}

QStringList IntentWizardState::selectedChoices() const {
    switch (m_step) {
    case 0:
        return m_uses;
    case 1:
        return {m_level};
    default:
        return {m_next};
    }
}

void IntentWizardState::toggle(const QString &choice) {
    // A choice that belongs to another step is ignored.
    if (!choices().contains(choice)) return;
    if (m_step == 0) {
        if (m_uses.contains(choice)) {
            m_uses.removeAll(choice);
        } else {
            // At two uses the oldest makes room: with log and discover picked, life leaves
            // discover and life. Level and next hold one value, so a new pick replaces it and
            // picking it again does not clear it.
            if (m_uses.size() >= 2) m_uses.removeFirst();
            m_uses << choice;
        }
    } else if (m_step == 1) {
        m_level = choice;
    } else {
        m_next = choice;
    }
    Q_EMIT changed();
}

void IntentWizardState::forward() {
    // On the last step the number stays put and the wizard asks to close as finished.
    if (m_step >= lastStep) {
        Q_EMIT closeRequested(true);
        return;
    }
    ++m_step;
    Q_EMIT changed();
}

void IntentWizardState::backward() {
    if (m_step == 0) return;
    --m_step;
    Q_EMIT changed();
}

void IntentWizardState::goTo(int step) {
    // Out-of-range steps go to the nearest end, so -1 becomes 0.
    const int target = std::clamp(step, 0, lastStep);
    if (target == m_step) return;
    m_step = target;
    Q_EMIT changed();
}

void IntentWizardState::skip() { Q_EMIT closeRequested(false); }

QCoro::Task<std::optional<IntentWizardOutcome>> showIntentWizard(IntentPrefs initial) {
    auto *state = new IntentWizardState(std::move(initial));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("IntentWizardPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("intent-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x660B1C2C);
    routeSpec.look.barrierDismissible = false;
    routeSpec.ownedState = state;
    auto outcome = std::make_shared<std::optional<IntentWizardOutcome>>();
    // The answers are copied during the signal, while the route still keeps the state alive.
    // Without the signal the outcome stays empty.
    QObject::connect(state, &IntentWizardState::closeRequested, state, [state, outcome](bool finished) {
        *outcome = IntentWizardOutcome{state->result(), finished};
    });
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
