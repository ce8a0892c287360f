#pragma once

#include <qcoro/qcorotask.h>

// Empties every local media cache at sign-out: the media bytes caches (memory and disk),
// the detail caches, the video file cache, the preview video files and the avatar cache.
// Completes when the video folders are gone.
[[nodiscard]] QCoro::Task<> clearLocalMediaCaches();
