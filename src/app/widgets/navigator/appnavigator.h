#pragma once

#include "widgets/navigator/navigatorroute.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlComponent;
class QQuickItem;
class SnackBars;

// What to push: a view type of the application's module (or a "qrc:/" address of a
// tool's own view) with its initial properties.
struct RouteSpec {
    QString typeName;
    QVariantMap properties;
    NavigatorRoute::Look look;
    // A state made for the view by the show routine; the route owns it from the push.
    QObject *ownedState = nullptr;
    // Sheets: the view sits in a KeyboardSheet with these factors (0 for none).
    bool inKeyboardSheet = false;
    double heightFactor = 0;
    double maxHeightFactor = 0;
};

// The application's one navigator: the stack of pages, modal sheets and dialogs above
// the root view, and its snack bars. The root view hosts it with NavigatorHost, which
// makes it the current one, so show routines reach it without knowing the view.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE(<QQuickItem>)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(NavigatorRoute *top READ top NOTIFY stackChanged)
    Q_PROPERTY(SnackBars *snackBars READ snackBars CONSTANT)
    Q_PROPERTY(double hostWidth READ hostWidth NOTIFY hostSizeChanged)
    Q_PROPERTY(double hostHeight READ hostHeight NOTIFY hostSizeChanged)
    // What floats over the routes at the window's top (the notice banner) holds this much of
    // its height; sheets and dialogs keep below it, so it never covers their heads.
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY topInsetChanged)
public:
    explicit AppNavigator(QObject *parent = nullptr);
    ~AppNavigator() override;

    // The navigator that show routines use: the one hosted last, while it lives.
    static AppNavigator *current();
    static void setCurrent(AppNavigator *navigator);

    // Called by NavigatorHost with the item routes are drawn in.
    Q_INVOKABLE void attach(QQuickItem *layer);
    // The host goes: every route ends (without a result) before the window it is drawn in.
    Q_INVOKABLE void detach();
    QQuickItem *layer() const;

    int depth() const { return int(m_stack.size()); }
    NavigatorRoute *top() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    const QList<NavigatorRoute *> &routes() const { return m_stack; }
    SnackBars *snackBars() const { return m_snackBars; }
    double topInset() const { return m_topInset; }
    void setTopInset(double inset);
    double hostWidth() const;
    double hostHeight() const;

    // Creates the view and shows it on top; null (with a warning) when it cannot.
    NavigatorRoute *push(RouteSpec routeSpec);
    // Pushes and completes with the route's result once it closes (nothing when it
    // could not be shown or was dismissed).
    [[nodiscard]] QCoro::Task<QVariant> show(RouteSpec routeSpec);

    // The back action: dismisses the top route when it lets itself; false when it stayed
    // or there is none.
    Q_INVOKABLE bool back();
    // Ends every route without a result, newest first, whether or not it lets itself be
    // dismissed: the session they belong to is over.
    Q_INVOKABLE void closeAll();

Q_SIGNALS:
    void stackChanged();
    void hostSizeChanged();
    void topInsetChanged();

private:
    friend class NavigatorRoute;
    void remove(NavigatorRoute *route, const QVariant &result);
    QQmlComponent *component(const QString &typeName);
    void collectWhenIdle();

    QPointer<QQuickItem> m_layer;
    QList<NavigatorRoute *> m_stack;
    QHash<QString, QQmlComponent *> m_components;
    SnackBars *m_snackBars;
    double m_topInset = 0;
    QTimer *m_idleCollect;
    QMetaObject::Connection m_framesWhileWaiting;
};

// Shows a route on the current navigator and completes with its result.
[[nodiscard]] QCoro::Task<QVariant> showRoute(RouteSpec routeSpec);
