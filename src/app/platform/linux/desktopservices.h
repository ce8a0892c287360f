#pragma once

#include "../clipboard.h"
#include "../filedialogs.h"
#include "../urlopener.h"

namespace platform {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override;
};

class DesktopFileDialogs final : public FileDialogs {
public:
    [[nodiscard]] QCoro::Task<QStringList> openFiles(OpenOptions options) override;
    [[nodiscard]] QCoro::Task<QString> saveFile(SaveOptions options) override;
};

class SystemClipboard final : public Clipboard {
public:
    QString text() const override;
    void setText(const QString &text) override;
};

} // namespace platform
