#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppNavigator;
class QQuickItem;

// One screen, sheet or dialog on the navigator. Its view reaches it through its `route`
// property (when it declares one) and ends it with close(result); the show routine that
// pushed it completes with that result, or with nothing when it is dismissed.
class NavigatorRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("routes are pushed by the navigator")
    Q_MOC_INCLUDE(<QQuickItem>)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
    // What the frame places: the view, or the sheet body around it.
    Q_PROPERTY(QQuickItem *outer READ outer NOTIFY itemChanged)
    Q_PROPERTY(bool modal READ modal CONSTANT)
    Q_PROPERTY(QColor barrierColor READ barrierColor CONSTANT)
    Q_PROPERTY(double maxWidth READ maxWidth CONSTANT)
    // A view that must not be left (an editor while it saves) turns this off.
    Q_PROPERTY(bool dismissible READ dismissible WRITE setDismissible NOTIFY dismissibleChanged)
    // Where the view paints opaquely, in its own coordinates: the frame leaves its barrier out
    // there, wholly covered as it would be. Empty for none.
    Q_PROPERTY(QRectF opaqueArea READ opaqueArea WRITE setOpaqueArea NOTIFY opaqueAreaChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(bool current READ isCurrent NOTIFY currentChanged)
    // The navigator's top inset (AppNavigator::topInset), for the frame that places the view.
    Q_PROPERTY(double topInset READ topInset NOTIFY topInsetChanged)
public:
    enum Kind { Page, Sheet, Dialog, Overlay };
    Q_ENUM(Kind)

    struct Look {
        Kind kind = Page;
        QString key;
        QColor barrierColor = Qt::transparent;
        bool barrierDismissible = true;
        double maxWidth = 0; // sheets: 0 for the full width
    };

    NavigatorRoute(AppNavigator *navigator, Look look);
    ~NavigatorRoute() override;

    Kind kind() const { return m_look.kind; }
    QString key() const { return m_look.key; }
    QQuickItem *item() const;
    QQuickItem *outer() const;
    // Sheets, dialogs and overlay pages hold the input; a page replaces what is below.
    bool modal() const { return m_look.kind != Page; }
    QColor barrierColor() const { return m_look.barrierColor; }
    double maxWidth() const { return m_look.maxWidth; }
    bool dismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible);
    QRectF opaqueArea() const { return m_opaqueArea; }
    void setOpaqueArea(const QRectF &area);
    // Still on its navigator's stack (not yet closed).
    bool isActive() const { return m_active; }
    // The top-most route of its navigator.
    bool isCurrent() const;
    double topInset() const;

    // Ends the route with a result (nothing for none).
    Q_INVOKABLE void close(const QVariant &result = QVariant());
    // A click on the barrier, Escape or a close button: ends it without a result, when
    // it lets itself be dismissed. False when it stayed.
    Q_INVOKABLE bool dismiss();
    Q_INVOKABLE bool dismissFromBarrier();

Q_SIGNALS:
    void finished(const QVariant &result);
    void itemChanged();
    void dismissibleChanged();
    void opaqueAreaChanged();
    void activeChanged();
    void currentChanged();
    void topInsetChanged();

private:
    friend class AppNavigator;
    void finish(const QVariant &result);

    QPointer<AppNavigator> m_navigator;
    Look m_look;
    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_outer;
    QPointer<QQuickItem> m_frame;
    QPointer<QQuickItem> m_focusBefore;
    QRectF m_opaqueArea;
    bool m_dismissible = true;
    bool m_active = true;
    bool m_finished = false;
};
