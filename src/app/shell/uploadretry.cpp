#include "shell/uploadretry.h"

#include "l10n/uicopy.h"
#include "offline/mediauploadboard.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QVariantMap>

void showUploadRetry(const QString &message, std::function<void()> onRetry, bool canRetry) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) return;
    SnackBars *bars = navigator->snackBars();
    if (bars->shown()) bars->dismiss();
    const QString text = l10n::t("uploadFailed") + QStringLiteral(" ") + message;
    if (canRetry && onRetry)
        bars->show(text, l10n::t("retry"), std::move(onRetry));
    else
        bars->show(text);
}

UploadFailuresModel::UploadFailuresModel(MediaUploadBoard &board, QObject *parent)
    : QObject(parent)
    , m_board(board) {
    connect(&board, &MediaUploadBoard::fileUploadsChanged, this, &UploadFailuresModel::changed);
}

QVariantList UploadFailuresModel::failedFiles() const {
    QVariantList rows;
    for (const MediaFileUpload &row : m_board.bannerFailedRows())
        rows << QVariantMap{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("text"), l10n::t("uploadFileFailed", {{QStringLiteral("name"), row.name}})}};
    return rows;
}
