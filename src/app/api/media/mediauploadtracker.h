#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// The upload status list, which lives above the client, watches every media upload
// through this process-wide slot: it lists the upload under its name, turns a lost
// network into the "offline" failure and shows the progress. With nothing installed an
// upload simply runs.
class MediaUploadTracker {
public:
    virtual ~MediaUploadTracker() = default;
    // Starts the upload under the name, unless it already knows no network is up; gives
    // its media id or its (classified) failure.
    [[nodiscard]] virtual QCoro::Task<QString> track(std::function<QCoro::Task<QString>()> upload,
                                                     QString name) = 0;
    // Progress of the running upload, 0 to 100.
    virtual void reportPercent(int percent) = 0;

    static MediaUploadTracker *installed();
    // The tracker must outlive its installation; null removes it.
    static void install(MediaUploadTracker *tracker);
};
