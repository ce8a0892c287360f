/*
 * Supplies the steps a section may leave out, which finish at once without effect, and ties each
 * section to a file-dialog guard, either the editor's shared one or its own.
 */
#include "features/dive_edit/editor/editorsection.h"

QCoro::Task<> DiveEditorSection::prepareWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    co_return;
}

QCoro::Task<std::optional<QString>> DiveEditorSection::afterWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    co_return std::nullopt;
}

QCoro::Task<> DiveEditorSection::loadLists(DiveEditorContext context) {
    Q_UNUSED(context);
    co_return;
}

void DiveEditorSection::setFileDialogs(EditorFileDialogGuard *guard) {
    if (guard == m_fileDialogs) return;
    // Read before the guard is swapped, so that fileDialogChanged() runs only if the visible state
    // differs: replacing an open guard with null reports a change, replacing one closed guard with
    // another does not.
    const bool wasOpen = fileDialogOpen();
    disconnect(m_fileDialogsFollow);
    m_fileDialogs = guard;
    if (guard)
        m_fileDialogsFollow = connect(guard, &EditorFileDialogGuard::openChanged, this, [this] { fileDialogChanged(); });
    if (wasOpen != fileDialogOpen()) fileDialogChanged();
}

EditorFileDialogGuard &DiveEditorSection::fileDialogs() {
    if (!m_fileDialogs) setFileDialogs(new EditorFileDialogGuard(this));
    return *m_fileDialogs;
}
