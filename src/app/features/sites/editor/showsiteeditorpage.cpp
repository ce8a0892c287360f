/*
 * Opens the site editor on a sheet route and returns the stepping editor's result. If the given
 * site is found in the step list, a step host carries the list's ids and the starting index;
 * otherwise the editor opens without stepping. For each step a fresh page state is built from the
 * captured services and list.
 */
#include "features/sites/editor/siteeditorpagestate.h"

#include "widgets/editing/editorstephost.h"
#include "widgets/editing/steppingeditor.h"
#include "widgets/sheets/sheetlayout.h"

#include <QTimer>

QCoro::Task<bool> showSiteEditorPage(SiteEditorServices services, std::optional<UserSite> existing,
                                     QList<UserSite> stepSites, bool focusPin) {
    AppNavigator *navigator = AppNavigator::current();
    // Without a navigator there is nowhere to show the sheet, so the answer is the same as for
    // nothing saved.
    if (!navigator) co_return false;
    // Stays -1 for a new site or one missing from the list, and then no step host is made.
    int start = -1;
    if (existing)
        for (int i = 0; i < stepSites.size(); ++i)
            if (stepSites[i].id == existing->id) {
                start = i;
                break;
            }
    SteppingEditor editor;
    if (start >= 0) {
        QVariantList ids;
        for (const UserSite &site : stepSites) ids << site.id;
        editor.host = new EditorStepHost(ids, start, true);
    }
    auto *state = new SiteEditorPageState(services, existing, editor.host);
    editor.route.typeName = QStringLiteral("SiteEditorPage");
    editor.route.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    editor.route.look.kind = NavigatorRoute::Sheet;
    editor.route.look.key = QStringLiteral("site-editor-sheet");
    editor.route.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    editor.route.look.maxWidth = sheetlayout::editorSheetMaxWidth(navigator->hostWidth(), std::nullopt);
    editor.route.ownedState = state;
    // Copied out so the lambda below holds the host itself and not `editor`, which is moved away
    // at the end.
    EditorStepHost *host = editor.host;
    editor.editorAt = [services, stepSites, host](int index, QObject *route) -> ScreenState * {
        return new SiteEditorPageState(services, stepSites.value(index), host, route);
    };
    // The cast relies on editorAt above, which creates exactly this type.
    editor.start = [](ScreenState *next) { static_cast<SiteEditorPageState *>(next)->start(); };
    // After the editor's first turn on screen, and only while it is still open.
    if (focusPin) QTimer::singleShot(0, state, [state] { state->openPinPicker(); });
    co_return co_await showSteppingEditor(std::move(editor));
}
