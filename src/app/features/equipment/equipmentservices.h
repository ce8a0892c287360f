#pragma once

#include "api/records/medialibrary.h"
#include "api/records/session.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// What the equipment screens are given by the shell.
struct EquipmentServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    // A plain message in the snack bar.
    std::function<void(const QString &)> toast;
    // The upload failure message with a retry action where `canRetry`.
    std::function<void(const QString &message, std::function<void()> retry, bool canRetry)> showRetry;

    // The library sheet over the offered media; unset: the sheet on the navigator.
    std::function<QCoro::Task<std::optional<QList<LogbookMedia>>>(QList<LogbookMedia>)> chooseLibrary;

    std::optional<QString> token() const;
    void say(const QString &text) const;
};
