#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>

namespace platform {

// The method channel between the window and the application ("pelarvinde/window").
class WindowChannel {
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;
    static constexpr const char *name = "pelarvinde/window";

    virtual ~WindowChannel() = default;
    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return bool(m_handler); }

protected:
    Handler m_handler;
};

} // namespace platform
