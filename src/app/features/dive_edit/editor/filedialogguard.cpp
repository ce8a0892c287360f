/*
 * Grants one Hold at a time and none while the save function says true; releasing or overwriting a
 * Hold clears the open flag again.
 */
#include "features/dive_edit/editor/filedialogguard.h"

EditorFileDialogGuard::Hold &EditorFileDialogGuard::Hold::operator=(Hold &&other) noexcept {
    if (this != &other) {
        release();
        m_guard = std::exchange(other.m_guard, nullptr);
    }
    return *this;
}

void EditorFileDialogGuard::Hold::release() {
    // The guard is held by QPointer, so a hold that outlives it releases nothing.
    if (m_guard) m_guard->setOpen(false);
    m_guard = nullptr;
}

EditorFileDialogGuard::Hold EditorFileDialogGuard::hold() {
    if (m_open || (m_saving && m_saving())) return Hold();
    setOpen(true);
    return Hold(this);
}

void EditorFileDialogGuard::setOpen(bool open) {
    if (m_open == open) return;
    m_open = open;
    Q_EMIT openChanged();
}
