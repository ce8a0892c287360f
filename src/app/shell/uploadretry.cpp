/*
 * Shows a failed upload's message on the current navigator's snack bar, and does nothing when
 * there is no navigator.
 */
#include "shell/uploadretry.h"

#include "l10n/uicopy.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

void showUploadRetry(const QString &message, std::function<void()> onRetry, bool canRetry) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) return;
    SnackBars *bars = navigator->snackBars();
    if (bars->shown()) bars->dismiss();
    const QString text = l10n::t("uploadFailed") + QStringLiteral(" ") + message;
    // An empty callback gets no retry action, even when `canRetry` is true.
    if (canRetry && onRetry)
        bars->show(text, l10n::t("retry"), std::move(onRetry));
    else
        bars->show(text);
}
