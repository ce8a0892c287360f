/*
 * Calls four clears in turn without awaiting them, then awaits the removal of the preview video
 * files before completing.
 */
#include "media/mediacaches.h"

#include "api/media/mediabytescache.h"
#include "api/media/videofilecache.h"
#include "media/avatarcache.h"
#include "media/previewvideos.h"
#include "offline/detailmemorycache.h"

QCoro::Task<> clearLocalMediaCaches() {
    MediaBytesCache::clearAll();
    clearAllDetailCaches();
    avatarCache().clear();
    videoFileCache().clear();
    co_await clearPreviewVideoFiles();
}
