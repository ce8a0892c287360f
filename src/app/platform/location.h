#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace platform {

class Location {
public:
    enum class Status { Ok, Unavailable, Denied, TimedOut, Failed };
    struct Result {
        Status status = Status::Unavailable;
        double latitude = 0;
        double longitude = 0;
        double accuracyM = 0;
        QString error;
    };
    virtual ~Location() = default;
    virtual bool isAvailable() const = 0;
    // One position on request.
    [[nodiscard]] virtual QCoro::Task<Result> currentPosition(int timeoutMs) = 0;
};

} // namespace platform
