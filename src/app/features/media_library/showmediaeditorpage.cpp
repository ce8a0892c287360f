/*
 * Opens the media editor as a sheet on the current navigator and waits for its result. When the
 * item sits in a list with others, a step host, a shared copy of that list and a save callback tie
 * the editors together: each step builds a new page state from the copy, and a saved title goes
 * back into it.
 */
#include "features/media_library/mediaeditorpagestate.h"

#include "widgets/editing/editorstephost.h"
#include "widgets/editing/steppingeditor.h"
#include "widgets/sheets/editorsheet.h"

#include <memory>

namespace {

constexpr double mediaEditorSheetWidth = 640;

} // namespace

QCoro::Task<bool> showMediaEditorPage(MediaEditorServices services, std::optional<LogbookMedia> existing,
                                      QList<LogbookMedia> stepItems) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) co_return false;
    int start = -1;
    if (existing)
        for (int i = 0; i < stepItems.size(); ++i)
            if (stepItems[i].id == existing->id) {
                start = i;
                break;
            }
    SteppingEditor editor;
    // The host's own copy of the list: a stepped save puts its title in.
    auto items = std::make_shared<QList<LogbookMedia>>(stepItems);
    std::function<void(LogbookMedia)> onStepSaved;
    // start stays -1 for an item outside the list; then, as for a list of one, no host is made.
    if (start >= 0 && stepItems.size() > 1) {
        QVariantList ids;
        for (const LogbookMedia &item : stepItems) ids << item.id;
        editor.host = new EditorStepHost(ids, start, false);
        QPointer<EditorStepHost> hostGuard(editor.host);
        onStepSaved = [items, hostGuard](LogbookMedia item) {
            if (!hostGuard) return;
            const int at = hostGuard->index();
            // The id check keeps a late save from overwriting a neighbour once the host's index
            // has moved on.
            if (at >= 0 && at < items->size() && (*items)[at].id == item.id) (*items)[at] = std::move(item);
        };
    }
    auto *state = new MediaEditorPageState(services, existing, editor.host, onStepSaved);
    EditorSheetOptions options;
    options.maxWidth = mediaEditorSheetWidth;
    options.key = QStringLiteral("media-editor-sheet");
    QVariantMap properties;
    properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    editor.route = editorSheetSpec(QStringLiteral("MediaEditorPage"), properties, navigator->hostWidth(), options);
    editor.route.ownedState = state;
    EditorStepHost *host = editor.host;
    // Every step is a fresh editor for its item.
    editor.editorAt = [services, items, host, onStepSaved](int index, QObject *route) -> ScreenState * {
        // Read from the shared copy, so a title saved in an earlier step shows again when the
        // diver steps back.
        return new MediaEditorPageState(services, items->value(index), host, onStepSaved, route);
    };
    editor.start = [](ScreenState *next) { static_cast<MediaEditorPageState *>(next)->start(); };
    co_return co_await showSteppingEditor(std::move(editor));
}
