/*
 * Moves an editor from record to record, with a question first when there are unsaved edits.
 * EditorStepper.stepBy guards the move: it asks, saves if told to, then calls EditorStepHost.step,
 * which changes the position and announces the new record. The question itself is a dialog route
 * whose result is narrowed to the two answers stepBy acts on.
 */
#include "widgets/editing/editorstephost.h"

#include "widgets/navigator/appnavigator.h"

#include <algorithm>

// The position is clamped into the list; an empty list gives 0, where both neighbours are absent
// and currentItem() is an invalid QVariant.
EditorStepHost::EditorStepHost(QVariantList items, int initialIndex, bool upIsNext, QObject *parent)
    : QObject(parent)
    , m_items(std::move(items))
    , m_index(std::clamp(initialIndex, 0, std::max(0, int(m_items.size()) - 1)))
    , m_upIsNext(upIsNext) {}

bool EditorStepHost::step(int delta, bool saved) {
    // Emitted before the checks below, so a save is reported even when the step is then refused.
    if (saved) emit this->saved();
    const int next = m_index + delta;
    if (!m_shown || next < 0 || next >= count()) return false;
    // Set before the signals, because listeners read the index and current item while they run.
    m_index = next;
    emit indexChanged();
    emit steppedTo(m_items.at(m_index));
    return true;
}

void EditorStepHost::itemSaved(const QVariant &record) {
    if (!m_shown || m_index >= count()) return;
    if (record.metaType() != m_items.at(m_index).metaType()) return;
    m_items[m_index] = record;
    // The index is unchanged, but this signal also notifies currentItem, which did change.
    emit indexChanged();
}

EditorStepper::EditorStepper(EditorStepHost *host, StepActions actions, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_actions(std::move(actions)) {}

void EditorStepper::setStepping(bool stepping) {
    if (stepping == m_stepping) return;
    m_stepping = stepping;
    emit steppingChanged();
}

QCoro::Task<bool> EditorStepper::stepBy(int delta) {
    if (!m_host || m_stepping || (m_actions.saving && m_actions.saving())) co_return false;
    if ((delta < 0 && !m_host->hasPrevious()) || (delta > 0 && !m_host->hasNext()) || delta == 0)
        co_return false;
    // Raised before the first wait, so a second request during the question or the save returns
    // false at the top.
    setStepping(true);
    // The stepper may be destroyed while the coroutine waits; members may be used after a co_await
    // only once this pointer is checked.
    const QPointer<EditorStepper> self(this);
    bool saved = false;
    bool leave = true;
    try {
        const bool unsaved = m_actions.hasUnsavedEdits && m_actions.hasUnsavedEdits();
        if (unsaved) {
            const std::optional<QString> answer = co_await m_actions.askUnsaved();
            if (!self) co_return false;
            // The editor can close while the question is open; without an editorShown callback it
            // counts as shown.
            const bool shown = !m_actions.editorShown || m_actions.editorShown();
            if (!answer || !shown) {
                leave = false;
            } else if (*answer == QLatin1String("save")) {
                const bool ok = co_await m_actions.save();
                if (!self) co_return false;
                const bool stillShown = !m_actions.editorShown || m_actions.editorShown();
                leave = ok && stillShown;
                saved = leave;
            } else if (*answer != QLatin1String("discard")) {
                leave = false;
            }
        }
    } catch (...) {
        // Without this reset, a failed save or question would leave the stepper refusing every
        // later step.
        if (self) setStepping(false);
        throw;
    }
    setStepping(false);
    if (!leave || !m_host) co_return false;
    co_return m_host->step(delta, saved);
}

QCoro::Task<std::optional<QString>> showEditorStepUnsavedDialog(QString bodyKey, QString keyPrefix) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("EditorStepUnsavedDialog");
    routeSpec.properties.insert(QStringLiteral("bodyKey"), bodyKey);
    routeSpec.properties.insert(QStringLiteral("keyPrefix"), keyPrefix);
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = keyPrefix + QStringLiteral("-step-unsaved");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    const QString text = answer.toString();
    // Any other result, such as the empty text of a dialog closed without one, becomes no answer,
    // and stepBy then stays.
    if (text == QLatin1String("save") || text == QLatin1String("discard")) co_return text;
    co_return std::nullopt;
}
