#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "platform/detached.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

namespace testing {

// The screens of the figures against a fake service, in a window with the navigator.
struct FiguresFixture {
    explicit FiguresFixture(QSize window = QSize(1280, 800), bool dark = false)
        : harness(window, dark) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.celebrations = true;
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
        harness.hostNavigator(&navigator);
    }
    ~FiguresFixture() { AppNavigator::setCurrent(previous); }

    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
    QmlHarness harness;
};

// The shown items of a scrolling page that reach under its vertical scroll bar, by key
// (or type): a bar belongs in a gutter beside the cards, not over their edge.
inline QStringList itemsUnderTheScrollBar(QQuickItem *scroll) {
    QStringList under;
    if (!scroll) return {QStringLiteral("no scrolling view")};
    QQuickItem *bar = nullptr;
    for (QQuickItem *child : scroll->childItems())
        if (child->objectName() == QLatin1String("scroll-bar-vertical")) bar = child;
    if (!bar || !bar->isVisible()) return {QStringLiteral("no vertical scroll bar shown")};
    const qreal edge = bar->x() + 0.5;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible() || child->width() <= 0 || child->height() <= 0) continue;
            if (child->mapToItem(scroll, QPointF(child->width(), 0)).x() > edge)
                under << (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                        : child->objectName());
            // What a clipping item holds shows only inside it.
            else if (!child->clip())
                walk(child);
        }
    };
    walk(scroll->property("contentItem").value<QQuickItem *>());
    return under;
}

} // namespace testing
