#pragma once

#include "../clipboard.h"
#include "../filedialogs.h"
#include "../urlopener.h"

namespace platform {

// Opens links through the desktop's "xdg-open" and reports its verdict. Only web, mail and
// phone links leave the application: a link taken from outside input must not start programs
// or open local files.
class DesktopUrlOpener final : public UrlOpener {
public:
    // A handler still running after `graceMs` has taken the link: a browser started in the
    // foreground keeps the opener waiting until it closes.
    explicit DesktopUrlOpener(QString program = QStringLiteral("xdg-open"), int graceMs = 4000);
    [[nodiscard]] QCoro::Task<bool> openUrl(QUrl url) override;
    [[nodiscard]] QCoro::Task<bool> openFile(QString path) override;
    static bool isOpenable(const QUrl &url);

private:
    [[nodiscard]] QCoro::Task<bool> hand(QString argument);

    QString m_program;
    int m_graceMs;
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
