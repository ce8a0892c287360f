#pragma once

#include <QUrl>
#include <qcoro/qcorotask.h>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens the address in the outside application that handles it (browser, mail, phone,
    // maps); completes with whether it opened.
    [[nodiscard]] virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
    // Opens a file this program wrote in the desktop's default application for its type;
    // kept apart from openUrl, which never hands a local file on.
    [[nodiscard]] virtual QCoro::Task<bool> openFile(QString path) = 0;
};

} // namespace platform
