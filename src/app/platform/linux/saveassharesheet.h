#pragma once

#include "../clipboard.h"
#include "../filedialogs.h"
#include "../sharesheet.h"

namespace platform {

// This desktop has no share sheet. Sharing offers what a desktop user expects instead:
// each file is saved where the user chooses through the save dialog, and the share text
// goes to the clipboard. Shared only once a file was saved; a failed copy throws.
class SaveAsShareSheet final : public ShareSheet {
public:
    SaveAsShareSheet(FileDialogs &dialogs, Clipboard &clipboard)
        : m_dialogs(dialogs)
        , m_clipboard(clipboard) {}
    bool isAvailable() const override { return true; }
    bool textGoesToClipboard() const override { return true; }
    [[nodiscard]] QCoro::Task<Outcome> share(QStringList filePaths, QString text, QString subject) override;

private:
    FileDialogs &m_dialogs;
    Clipboard &m_clipboard;
};

} // namespace platform
