/*
 * Keeps a stack of routes drawn in the layer that attach supplies. push builds a frame, an
 * optional keyboard sheet and the view from cached components, then hands them to a NavigatorRoute
 * that owns them. show awaits that route's finished signal, and remove takes a route off the
 * stack, delivers its result and passes focus on. Nothing can be pushed before a layer with a QML
 * engine is attached.
 */
#include "widgets/navigator/appnavigator.h"

#include "platform/signalwait.h"
#include "widgets/feedback/snackbars.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace {
// Long enough that a close's own animation and the next screen's first frames come first.
constexpr int kIdleBeforeCollecting = 300;

// The QPointer clears itself when the navigator is destroyed, so callers get null instead of a
// dangling pointer.
QPointer<AppNavigator> &currentNavigator() {
    static QPointer<AppNavigator> navigator;
    return navigator;
}

// Creates a type of the module with initial properties, parented before it completes so
// that its bindings to the parent hold from the start.
QQuickItem *createItem(QQmlComponent *component, QQuickItem *parent, const QVariantMap &properties,
                       NavigatorRoute *route = nullptr) {
    QObject *created =
        component->beginCreate(qmlContext(parent) ? qmlContext(parent) : component->creationContext());
    auto *item = qobject_cast<QQuickItem *>(created);
    if (!item) {
        if (created) {
            // beginCreate must be matched by completeCreate even for an object that is about to be
            // deleted, or the component stays in the middle of a creation.
            component->completeCreate();
            delete created;
        }
        return nullptr;
    }
    item->setParentItem(parent);
    component->setInitialProperties(item, properties);
    // Only views that ask for their route get it: an unknown property would fail.
    if (route && item->metaObject()->indexOfProperty("route") >= 0)
        item->setProperty("route", QVariant::fromValue(route));
    component->completeCreate();
    return item;
}
} // namespace

AppNavigator::AppNavigator(QObject *parent)
    : QObject(parent)
    , m_snackBars(new SnackBars(this))
    , m_idleCollect(new QTimer(this)) {
    m_idleCollect->setSingleShot(true);
    m_idleCollect->setInterval(kIdleBeforeCollecting);
    connect(m_idleCollect, &QTimer::timeout, this, [this] {
        // Without this, every later frame would start the timer again and lead to another
        // collection.
        disconnect(m_framesWhileWaiting);
        if (QQmlEngine *engine = m_layer ? qmlEngine(m_layer) : nullptr) engine->collectGarbage();
    });
}

// A closed screen leaves its script objects to the engine, which collects them only once an
// allocation finds no room: in the middle of building the next screen, which that pauses for
// as long as marking every live object takes. Collected instead once the window has drawn
// nothing for a while, where no one waits on it.
void AppNavigator::collectWhenIdle() {
    QQuickWindow *window = m_layer ? m_layer->window() : nullptr;
    if (!window) return;
    // Drops the connection of an earlier close still waiting, so two closes in quick succession
    // share one wait.
    disconnect(m_framesWhileWaiting);
    // Each frame restarts the 300 ms wait: with frames at 0, 100 and 200 ms, the collection runs
    // at about 500 ms.
    m_framesWhileWaiting = connect(window, &QQuickWindow::frameSwapped, m_idleCollect,
                                   qOverload<>(&QTimer::start));
    // Started here as well, because a window with nothing left to draw sends no frame to start it.
    m_idleCollect->start();
}

AppNavigator::~AppNavigator() {
    if (currentNavigator() == this) currentNavigator() = nullptr;
    // Newest first, so every waiting show routine ends before the views below it go.
    const auto stack = m_stack;
    // Emptied before the deletes, so code they trigger finds no routes on the stack that are
    // already gone.
    m_stack.clear();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        delete *it;
    qDeleteAll(m_components);
}

void AppNavigator::setTopInset(double inset) {
    inset = std::max(0.0, inset);
    // qFuzzyCompare is relative and does not work against 0, so both sides are shifted by 1: an
    // unchanged inset of 0 compares 1 with 1.
    if (qFuzzyCompare(inset + 1, m_topInset + 1)) return;
    m_topInset = inset;
    Q_EMIT topInsetChanged();
}

AppNavigator *AppNavigator::current() {
    return currentNavigator();
}

void AppNavigator::setCurrent(AppNavigator *navigator) {
    currentNavigator() = navigator;
}

void AppNavigator::attach(QQuickItem *layer) {
    // A replaced layer must no longer report its size as the host's.
    if (m_layer) disconnect(m_layer, nullptr, this, nullptr);
    m_layer = layer;
    if (layer) {
        connect(layer, &QQuickItem::widthChanged, this, &AppNavigator::hostSizeChanged);
        connect(layer, &QQuickItem::heightChanged, this, &AppNavigator::hostSizeChanged);
        setCurrent(this);
    }
    emit hostSizeChanged();
}

QQuickItem *AppNavigator::layer() const {
    return m_layer;
}

void AppNavigator::detach() {
    const auto stack = m_stack;
    m_stack.clear();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        delete *it;
    qDeleteAll(m_components);
    // The components belong to the old layer's engine; a later attach compiles them afresh,
    // perhaps for another one.
    m_components.clear();
    if (m_layer) disconnect(m_layer, nullptr, this, nullptr);
    m_layer = nullptr;
    emit stackChanged();
}

double AppNavigator::hostWidth() const {
    return m_layer ? m_layer->width() : 0;
}

double AppNavigator::hostHeight() const {
    return m_layer ? m_layer->height() : 0;
}

// Compiles a view type once and keeps it until detach. A failure is not cached, so the next
// request tries again.
QQmlComponent *AppNavigator::component(const QString &typeName) {
    if (auto *known = m_components.value(typeName)) return known;
    QQmlEngine *engine = m_layer ? qmlEngine(m_layer) : nullptr;
    if (!engine) return nullptr;
    auto *made = new QQmlComponent(engine);
    // A view of a tool's own resources comes by its address, the module's by its name.
    if (typeName.startsWith(QLatin1String("qrc:/")))
        made->loadUrl(QUrl(typeName));
    else
        made->setData("import Pelarvinde\n" + typeName.toUtf8() + " {}\n",
                      QUrl(QStringLiteral("qrc:/navigator/") + typeName + QStringLiteral(".qml")));
    if (!made->isReady()) {
        qWarning().noquote() << "navigator cannot make" << typeName << made->errorString();
        delete made;
        return nullptr;
    }
    m_components.insert(typeName, made);
    return made;
}

// Nests the view in the frame's slot, or in the sheet's body inside that slot. Any part that
// cannot be made leaves the next one without a place, so a single check on the view catches all
// failures.
NavigatorRoute *AppNavigator::push(RouteSpec routeSpec) {
    QQmlComponent *frameType = component(QStringLiteral("RouteFrame"));
    QQmlComponent *viewType = component(routeSpec.typeName);
    if (!frameType || !viewType) {
        qWarning().noquote() << "navigator: no view" << routeSpec.typeName << (m_layer ? "" : "(not hosted)");
        // No route exists yet to take the state over, so it is freed here; after setParent below,
        // deleting the route frees it.
        delete routeSpec.ownedState;
        return nullptr;
    }
    auto *route = new NavigatorRoute(this, routeSpec.look);
    if (routeSpec.ownedState) routeSpec.ownedState->setParent(route);
    // Read before the new view can take focus; remove gives it back when the last route closes.
    if (QQuickWindow *window = m_layer->window()) route->m_focusBefore = window->activeFocusItem();

    QQuickItem *frame =
        createItem(frameType, m_layer, {{QStringLiteral("route"), QVariant::fromValue(route)}});
    auto *slot = frame ? frame->findChild<QQuickItem *>(QStringLiteral("route-slot")) : nullptr;
    QQuickItem *outer = nullptr;
    QQuickItem *place = slot;
    if (slot && routeSpec.inKeyboardSheet) {
        if (QQmlComponent *sheetType = component(QStringLiteral("KeyboardSheet")))
            outer = createItem(sheetType, slot,
                               {{QStringLiteral("heightFactor"), routeSpec.heightFactor},
                                {QStringLiteral("maxHeightFactor"), routeSpec.maxHeightFactor}});
        place = outer ? outer->findChild<QQuickItem *>(QStringLiteral("keyboard-sheet-body")) : nullptr;
    }
    QQuickItem *item = place ? createItem(viewType, place, routeSpec.properties, route) : nullptr;
    if (!item) {
        qWarning().noquote() << "navigator cannot show" << routeSpec.typeName << viewType->errorString();
        // createItem sets only the visual parent, which does not own the item, so what was built
        // is deleted by hand.
        delete outer;
        delete frame;
        route->m_active = false;
        route->m_finished = true;
        delete route;
        return nullptr;
    }
    // Ownership goes to the route while the visual parents stay as they are, so deleting the route
    // removes view, frame and sheet together.
    item->setParent(route);
    frame->setParent(route);
    if (outer) outer->setParent(route);
    route->m_item = item;
    route->m_outer = outer;
    route->m_frame = frame;
    emit route->itemChanged();

    // Read before the append, when top is still the route about to be covered.
    NavigatorRoute *below = top();
    m_stack.append(route);
    if (below) emit below->currentChanged();
    emit route->currentChanged();
    emit stackChanged();
    item->setFocus(true);
    frame->forceActiveFocus(Qt::OtherFocusReason);
    return route;
}

QCoro::Task<QVariant> AppNavigator::show(RouteSpec routeSpec) {
    // A QPointer, because the route can be deleted during the wait, as detach does; without an
    // emitted result the caller gets an empty QVariant.
    const QPointer<NavigatorRoute> route = push(std::move(routeSpec));
    if (!route) co_return QVariant();
    const auto emitted = co_await platform::nextSignal(route.data(), &NavigatorRoute::finished);
    co_return emitted ? std::get<0>(*emitted) : QVariant();
}

bool AppNavigator::back() {
    NavigatorRoute *route = top();
    return route && route->dismiss();
}

void AppNavigator::closeAll() {
    // A show routine that ends may open a route of its own: those close too, a few rounds
    // at most.
    for (int round = 0; round < 4 && !m_stack.isEmpty(); ++round) {
        // A copy, since closing changes m_stack; its guarded pointers skip routes that an earlier
        // close has already destroyed.
        const QList<QPointer<NavigatorRoute>> open(m_stack.crbegin(), m_stack.crend());
        for (const QPointer<NavigatorRoute> &route : open)
            if (route) route->close();
    }
}

// Ends one route, on top or further down. It leaves the stack before finish runs, so code resumed
// by the result already sees the stack without it.
void AppNavigator::remove(NavigatorRoute *route, const QVariant &result) {
    const bool wasTop = top() == route;
    m_stack.removeOne(route);
    // The route is deleted later, so its frame is hidden now to disappear at once.
    if (route->m_frame) route->m_frame->setVisible(false);
    const QPointer<QQuickItem> focusBefore = route->m_focusBefore;
    route->finish(result);
    // Deferred, so the route outlives the calls still running on it.
    route->deleteLater();
    collectWhenIdle();
    if (wasTop) {
        // Read again after finish, which may have led to a new push; focus then goes to that
        // route. Closing a route below the top leaves focus alone.
        if (NavigatorRoute *now = top()) {
            emit now->currentChanged();
            if (now->m_frame) now->m_frame->forceActiveFocus(Qt::OtherFocusReason);
        } else if (focusBefore) {
            focusBefore->forceActiveFocus(Qt::OtherFocusReason);
        }
    }
    emit stackChanged();
}

QCoro::Task<QVariant> showRoute(RouteSpec routeSpec) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "no navigator to show" << routeSpec.typeName;
        // push never gets this spec, so the state it would have taken over is freed here.
        delete routeSpec.ownedState;
        co_return QVariant();
    }
    const QVariant result = co_await navigator->show(std::move(routeSpec));
    co_return result;
}
