pragma Singleton
import QtQml
import Pelarvinde

// The copy texts of every view: Copy.t("key", {name: …}), the generated table's
// Copy.gen.login and its texts with a value, Copy.offlinePendingSync(n). Each function
// reads `language`, so every binding that calls one is evaluated again when the
// language changes.
QtObject {
    readonly property string language: CopyBridge.language
    readonly property GeneratedTexts gen: CopyBridge.generated

    function t(key, args) {
        return CopyBridge.translate(language, key, args === undefined ? ({}) : args)
    }

    function offlinePendingSync(count) {
        const following = language // read, so that the calling binding depends on it
        return gen.offlinePendingSync(count)
    }

    function offlineDisconnectedPending(count) {
        const following = language // read, so that the calling binding depends on it
        return gen.offlineDisconnectedPending(count)
    }

    function offlineSendFailedDetail(detail) {
        const following = language // read, so that the calling binding depends on it
        return gen.offlineSendFailedDetail(detail)
    }
}
