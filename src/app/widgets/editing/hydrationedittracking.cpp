/*
 * Separates the diver's edits from loaded values by comparing snapshots of the fields with a
 * stored baseline. A Scope takes a snapshot when it starts, and its destructor folds the
 * differences into the baseline that unsavedKeys later compares against.
 */
#include "widgets/editing/hydrationedittracking.h"

#include <QDebug>

void HydrationEditTracking::captureEditBaseline() {
    if (tracksEdits()) m_baseline = editSnapshot();
}

bool HydrationEditTracking::hasUnsavedEdits() const {
    return !unsavedKeys().isEmpty();
}

QStringList HydrationEditTracking::unsavedKeys() const {
    QStringList keys;
    if (!tracksEdits()) return keys;
    const Snapshot now = editSnapshot();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key the baseline lacks has no saved value, so any value there is an edit.
        const auto known = m_baseline.constFind(it.key());
        if (known == m_baseline.cend() || known.value() != it.value()) keys << it.key();
    }
    return keys;
}

void HydrationEditTracking::fold(const Snapshot &before) {
    const Snapshot after = editSnapshot();
    Snapshot next = m_baseline;
    bool changed = false;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        // Fields the scope left alone are skipped, so earlier typing stays unsaved: with notes
        // already changed from "a" to "b", a load that fills only the depth folds only the depth.
        if (was != before.cend() && was.value() == it.value()) continue;
        next.insert(it.key(), it.value());
        changed = true;
    }
    // Replaced, never changed in place: a caller holding the old baseline keeps it.
    if (changed) m_baseline = std::move(next);
}

HydrationEditTracking::Scope::Scope(HydrationEditTracking &tracking)
    : m_tracking(&tracking)
    , m_active(tracking.tracksEdits() && tracking.editorShown()) {
    if (m_active) m_before = tracking.editSnapshot();
}

HydrationEditTracking::Scope::~Scope() {
    if (!m_active || !m_tracking->editorShown()) return;
    // An exception leaving a destructor would end the program, so a failing snapshot is logged and
    // the baseline stays as it was.
    try {
        m_tracking->fold(m_before);
    } catch (const std::exception &e) {
        qWarning() << "edit baseline not updated:" << e.what();
    }
}
