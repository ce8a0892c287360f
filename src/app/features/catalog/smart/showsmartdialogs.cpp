// The smart dialogs' sheets.
#include "features/catalog/smart/smartdivegroupdialogstate.h"
#include "features/catalog/smart/smarttripdialogstate.h"

#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/editorsheet.h"
#include "widgets/sheets/sheetlayout.h"

#include <QDebug>
#include <memory>

namespace {

// As wide as the trip screens' overlays: 70 % of a window of 720 or more, else all of it.
QCoro::Task<bool> smartShowSheet(SmartGroupingState *state, QString typeName, QString key) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "no navigator for" << typeName;
        // With no navigator the state is never handed to a sheet, so it has to be deleted here.
        // The false tells the opener that nothing was written.
        delete state;
        co_return false;
    }
    // The flag is shared between this coroutine and the connected lambda, so it outlives the state
    // and can still be read once the sheet has closed.
    auto wrote = std::make_shared<bool>(false);
    QObject::connect(state, &SmartGroupingState::wrote, state, [wrote] { *wrote = true; });
    EditorSheetOptions options;
    options.maxWidth = sheetlayout::overlaySheetWidth(navigator->hostWidth());
    options.key = std::move(key);
    QVariantMap properties;
    properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    // The coroutine sleeps here until the sheet is done. After this line only the result and the
    // flag are read, never the state, which may be gone by then.
    const QVariant result = co_await showEditorBottomSheet(std::move(typeName), std::move(properties), options, state);
    // Closed half-way after some requests went through, the opener still reloads.
    co_return result.toBool() || *wrote;
}

} // namespace

QCoro::Task<bool> showSmartTripDialog(SmartGroupingServices services, QList<DiveListItem> dives,
                                      QList<CatalogGroup> groups) {
    // Made without a parent: smartShowSheet takes the pointer over and either passes it on to the
    // sheet or deletes it.
    auto *state = new SmartTripDialogState(std::move(services), std::move(dives), std::move(groups));
    const QString view = QStringLiteral("SmartTripDialog");
    const QString key = QStringLiteral("smart-trip-route");
    co_return co_await smartShowSheet(state, view, key);
}

// Takes no existing groups, unlike the trip dialog: the clusters are formed from the dives alone.
QCoro::Task<bool> showSmartDiveGroupDialog(SmartGroupingServices services, QList<DiveListItem> dives) {
    auto *state = new SmartDiveGroupDialogState(std::move(services), std::move(dives));
    const QString view = QStringLiteral("SmartDiveGroupDialog");
    const QString key = QStringLiteral("smart-dive-group-route");
    co_return co_await smartShowSheet(state, view, key);
}
