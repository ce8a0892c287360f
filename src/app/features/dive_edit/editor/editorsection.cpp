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
