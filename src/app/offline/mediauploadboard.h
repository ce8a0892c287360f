#pragma once

#include "api/media/mediauploadtracker.h"
#include "platform/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Progress of the upload running now.
struct MediaUploadStatus {
    std::optional<int> percent; // none until the upload reports one
    bool slow = false;          // the upload has run longer than a moment
    bool operator==(const MediaUploadStatus &) const = default;
};

enum class MediaFileUploadState { uploading, done, failed };

// One tracked upload of this run.
struct MediaFileUpload {
    qint64 id = 0; // 1, 2, 3 … for the whole run
    QString name;
    std::optional<int> percent; // 100 when done
    MediaFileUploadState state = MediaFileUploadState::uploading;
    std::exception_ptr error; // the classified failure of a failed row

    struct Changes {
        std::optional<int> percent;
        std::optional<MediaFileUploadState> state;
        std::optional<std::exception_ptr> error;
    };
    // Each given value replaces its field.
    MediaFileUpload copyWith(const Changes &changes) const;
};

// The file being uploaded as the n-th of the run's total.
struct MediaUploadBatch {
    int n = 1;
    int total = 1;
    bool operator==(const MediaUploadBatch &) const = default;
};

enum class UploadFailureKind { offline, busy, other };

UploadFailureKind classifyUploadFailure(const std::exception_ptr &error);
bool isUploadOffline(const std::exception_ptr &error);

// Whether any network is up now, and its changes; either may be left empty.
struct UploadConnectivity {
    using Cancel = std::function<void()>;
    std::function<QCoro::Task<bool>()> onlineCheck;
    // Calls the listener with each change until the returned cancel is called.
    std::function<Cancel(std::function<void(bool)>)> changes;
};

// The two hooks over the platform's connectivity service.
UploadConnectivity platformUploadConnectivity();

namespace detail {
// Who decides first of an upload and a lost network.
class UploadRace : public QObject {
    Q_OBJECT
public:
    bool ended = false;
    std::exception_ptr error;

    void end(std::exception_ptr failure) {
        if (ended) return;
        ended = true;
        error = std::move(failure);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};
} // namespace detail

struct MediaUploadTimings {
    int slowMs = 3'000;   // after which a running upload counts as slow
    int lingerMs = 4'000; // done rows stay this long after the last upload ended
    int clearMs = 90'000; // failed rows stay this much longer
};

// The media uploads that run now or failed a moment ago: the progress of the running
// one, one row per file of the current run and the position in a batch of files. It
// refuses an upload while no network is up, fails it at once when the network goes,
// and turns failures into the messages a user can act on.
class MediaUploadBoard : public QObject, public MediaUploadTracker {
    Q_OBJECT
public:
    using Timings = MediaUploadTimings;

    explicit MediaUploadBoard(Timings timings = {}, QObject *parent = nullptr);
    ~MediaUploadBoard() override;

    const std::optional<MediaUploadStatus> &status() const { return m_status; }
    const QList<MediaFileUpload> &fileUploads() const { return m_rows; }
    const std::optional<MediaUploadBatch> &batch() const { return m_batch; }
    int activeUploads() const { return m_active; }

    void setConnectivity(UploadConnectivity hooks) { m_hooks = std::move(hooks); }
    const UploadConnectivity &connectivity() const { return m_hooks; }

    // Runs the upload under the name; throws its classified failure.
    [[nodiscard]] QCoro::Task<> trackUpload(std::function<QCoro::Task<>()> upload, QString name);
    [[nodiscard]] QCoro::Task<QString> track(std::function<QCoro::Task<QString>()> upload,
                                             QString name) override;
    // 0 to 100; values outside are clamped. Goes to the newest row still uploading.
    void reportPercent(int percent) override;
    // Announces that the body starts `count` tracked uploads, for the batch position.
    [[nodiscard]] QCoro::Task<> runBatch(int count, std::function<QCoro::Task<>()> body);

    // Calls back once, the first time the network is reported up; gives the cancel, or
    // none when no change hook is installed.
    std::optional<UploadConnectivity::Cancel> whenBackOnline(std::function<void()> callback);

    // The failed rows the inline banner lists one by one: none when the only row failed.
    QList<MediaFileUpload> bannerFailedRows() const;

Q_SIGNALS:
    void statusChanged();
    void fileUploadsChanged();
    void batchChanged();

private:
    struct Reservation {
        int remaining;
    };

    [[nodiscard]] QCoro::Task<> guardOffline(std::function<QCoro::Task<>()> upload);
    [[nodiscard]] QCoro::Task<bool> onlineNow();
    struct Classified {
        std::exception_ptr error;
    };
    [[nodiscard]] QCoro::Task<Classified> classifiedUploadError(std::exception_ptr error);
    void setStatus(std::optional<MediaUploadStatus> status);
    void setRows(QList<MediaFileUpload> rows);
    void changeRow(qint64 id, const MediaFileUpload::Changes &changes);
    void scheduleLinger();
    void lingerEnded();
    void batchFileStarted();
    void batchFileFinished();
    void maybeResetBatch();
    void publishBatch();

    Timings m_timings;
    UploadConnectivity m_hooks;
    std::optional<MediaUploadStatus> m_status;
    QList<MediaFileUpload> m_rows;
    std::optional<MediaUploadBatch> m_batch;
    int m_active = 0;
    qint64 m_nextId = 0;
    platform::ClockTimer m_linger;
    platform::ClockTimer m_clear;
    QList<std::shared_ptr<Reservation>> m_reservations;
    int m_reserved = 0;
    int m_started = 0;
    int m_finished = 0;
};

// The application's board: the installed one (the root state's), else one made and
// installed as the client's upload tracker when first asked for.
MediaUploadBoard &mediaUploadBoard();
// Makes `board` the application's board and the client's upload tracker; null removes
// it. The board must outlive its installation.
void installUploadBoard(MediaUploadBoard *board);
// Gives the application's board the platform's connectivity hooks.
void installUploadConnectivity();

namespace detail {
template <typename T>
[[nodiscard]] QCoro::Task<> keepUploadResult(std::function<QCoro::Task<T>()> upload,
                                             std::shared_ptr<std::optional<T>> out) {
    out->emplace(co_await upload());
}
template <typename T>
[[nodiscard]] QCoro::Task<T> trackedResult(MediaUploadBoard *board, std::function<QCoro::Task<T>()> upload,
                                           QString name) {
    auto out = std::make_shared<std::optional<T>>();
    const std::function<QCoro::Task<>()> run = [upload, out] { return keepUploadResult<T>(upload, out); };
    co_await board->trackUpload(run, std::move(name));
    co_return std::move(**out);
}
} // namespace detail

// Any upload, tracked on the application's board.
template <typename T>
[[nodiscard]] QCoro::Task<T> trackMediaUpload(std::function<QCoro::Task<T>()> upload, QString name) {
    return detail::trackedResult<T>(&mediaUploadBoard(), std::move(upload), std::move(name));
}
inline void reportMediaUploadPercent(int percent) {
    mediaUploadBoard().reportPercent(percent);
}
inline std::optional<UploadConnectivity::Cancel> whenMediaBackOnline(std::function<void()> callback) {
    return mediaUploadBoard().whenBackOnline(std::move(callback));
}
// "Upload failed." and the screen's text for the failure, as the snack bar and banner show it.
QString uploadFailedText(const QString &message);
// "Not uploaded: {name}" for a row of the banner.
QString uploadFileFailedText(const MediaFileUpload &row);
