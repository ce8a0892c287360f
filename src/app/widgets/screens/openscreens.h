#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NavigatorRoute;

// One open screen that a notice may refresh instead of opening it a second time.
struct OpenScreen {
    using Payload = QMap<QString, std::optional<QString>>;

    QString kind; // "dive", "trip" or "trip-moment"
    std::function<std::optional<QString>()> idOf;
    QPointer<NavigatorRoute> route;
    std::function<QCoro::Task<void>(Payload)> onNotice;
    std::function<bool()> canClose; // may it close without losing work; absent: not asked

    std::optional<QString> id() const { return idOf ? idOf() : std::nullopt; }
    // Its route is still on the navigator's stack.
    bool isActive() const;
    // Its route is the top-most of its navigator.
    bool isCurrent() const;
};

// The screens open right now, by kind and subject; all on the one event loop.
class OpenScreens {
public:
    static void registerScreen(std::shared_ptr<OpenScreen> screen);
    static void unregisterScreen(const std::shared_ptr<OpenScreen> &screen);
    // The newest active screen of the kind (and with the id, when one is asked).
    static std::shared_ptr<OpenScreen> find(const QString &kind,
                                            const std::optional<QString> &id = std::nullopt);
    // The active trip moment pages, oldest first; a new list, so routes may close meanwhile.
    static QList<std::shared_ptr<OpenScreen>> all();
    static int registeredCount();
};
