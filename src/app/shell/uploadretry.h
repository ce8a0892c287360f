#pragma once

#include <QString>
#include <functional>

// The failure snack bar of an upload: "Upload failed." and the message, with a retry
// action only when `canRetry` (callers pass false for a full account). Replaces the
// snack bar shown now.
void showUploadRetry(const QString &message, std::function<void()> onRetry, bool canRetry);
