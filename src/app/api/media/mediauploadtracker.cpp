/*
 * Keeps the process-wide tracker pointer without owning it; a new installation replaces the last.
 */
#include "api/media/mediauploadtracker.h"

namespace {
MediaUploadTracker *current = nullptr;
}

MediaUploadTracker *MediaUploadTracker::installed() {
    return current;
}

void MediaUploadTracker::install(MediaUploadTracker *tracker) {
    current = tracker;
}
