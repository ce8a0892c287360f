#pragma once

#include "api/json/jsonfull.h"
#include "api/records/diveimport.h"
#include "platform/detached.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace testing {

// A show routine running in the background: its result once it ended.
template <typename T> struct RunningSheet {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};
template <typename T> QCoro::Task<void> keepSheet(QCoro::Task<T> task, RunningSheet<T> running) {
    *running.value = co_await std::move(task);
    *running.done = true;
}
template <typename T> RunningSheet<T> startSheet(QCoro::Task<T> task) {
    RunningSheet<T> running;
    runDetached(keepSheet(std::move(task), running), "a test's sheet");
    return running;
}

// A flow without a result running in the background; true once it ended.
inline QCoro::Task<void> keepFlow(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}
inline std::shared_ptr<bool> startFlow(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    runDetached(keepFlow(std::move(task), done), "a test's flow");
    return done;
}

// Ended, and with nothing (cancelled or dismissed).
template <typename T> bool endedEmpty(const RunningSheet<std::optional<T>> &running) {
    return *running.done && running.value->has_value() && !running.value->value();
}

// The sheet fixture with a navigator of its own, current while it lives.
struct NavigatorSheetFixture : SheetFixture {
    NavigatorSheetFixture() {
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
    }
    ~NavigatorSheetFixture() { AppNavigator::setCurrent(previous); }
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
};

// One candidate of an import preview.
inline ImportCandidate importCandidate(qint64 index, const QString &match = QStringLiteral("none"),
                                       const char *extra = "") {
    const QString json =
        QStringLiteral("{\"index\":%1,\"started_at\":\"2025-05-0%2T10:00:00Z\",\"match\":\"%3\"%4}")
            .arg(index)
            .arg(index % 9 + 1)
            .arg(match, QString::fromUtf8(extra));
    return ImportCandidate::fromJson(Json::parse(json.toStdString()));
}

// With PELARVINDE_SHOTS set to a folder, the window is also saved there as a picture.
inline void saveImportShot(QmlHarness &h, const QString &name) {
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    h.settle();
    h.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct ImportShotVariant {
    QSize size;
    bool dark;
    const char *suffix;
};
inline const ImportShotVariant kImportShotVariants[] = {{QSize(1600, 1000), false, "large-light"},
                                                        {QSize(1600, 1000), true, "large-dark"},
                                                        {QSize(900, 700), false, "small-light"},
                                                        {QSize(900, 700), true, "small-dark"}};

} // namespace testing
