#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class MediaUploadBoard;

// The failure snack bar of an upload: "Upload failed." and the message, with a retry
// action only when `canRetry` (callers pass false for a full account). Replaces the
// snack bar shown now.
void showUploadRetry(const QString &message, std::function<void()> onRetry, bool canRetry);

// What the inline upload banner lists under its first line: one row per failed file
// (id, name, text) while the board's rows call for it, following the board.
class UploadFailuresModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that shows the banner")
    Q_PROPERTY(QVariantList failedFiles READ failedFiles NOTIFY changed)
public:
    explicit UploadFailuresModel(MediaUploadBoard &board, QObject *parent = nullptr);
    QVariantList failedFiles() const;

Q_SIGNALS:
    void changed();

private:
    MediaUploadBoard &m_board;
};
