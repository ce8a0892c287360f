#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace platform {

class FileDialogs {
public:
    struct OpenOptions {
        QString title;
        QStringList nameFilters; // "Images (*.jpg *.png)"
        bool multiple = false;
        QString directory;
    };
    struct SaveOptions {
        QString title;
        QString suggestedName;
        QStringList nameFilters;
        QString directory;
    };
    virtual ~FileDialogs() = default;
    // Empty when the user cancelled.
    [[nodiscard]] virtual QCoro::Task<QStringList> openFiles(OpenOptions options) = 0;
    [[nodiscard]] virtual QCoro::Task<QString> saveFile(SaveOptions options) = 0;
};

} // namespace platform
