#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace platform {

class ShareSheet {
public:
    enum class Outcome { Shared, Dismissed, Unavailable };
    virtual ~ShareSheet() = default;
    virtual bool isAvailable() const = 0;
    // Whether a share of a text alone puts it on the clipboard rather than handing it on.
    virtual bool textGoesToClipboard() const { return false; }
    [[nodiscard]] virtual QCoro::Task<Outcome> share(QStringList filePaths, QString text,
                                                     QString subject) = 0;
};

} // namespace platform
