#pragma once

// Outside text as the user sees it: whether a text item draws what was written as plain
// text, and a local address that counts who asks it for a picture.

#include <QHostAddress>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cmath>
#include <memory>
#include <utility>

namespace testing {

// A local address that counts who calls it, and answers nobody.
struct CountingListener {
    QTcpServer server;
    int calls = 0;
    CountingListener() {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++calls;
                socket->close();
                socket->deleteLater();
            }
        });
        server.listen(QHostAddress::LocalHost, 0);
    }
    QString picture() const {
        return QStringLiteral("<img src=\"http://127.0.0.1:%1/p.png\">hoi").arg(server.serverPort());
    }
};

// The texts that markup would change: tags that restyle, brackets that read as a tag, and
// a picture that would be fetched.
inline QStringList writtenTexts(const CountingListener &listener) {
    return {QStringLiteral("a <b>x</b>"), QStringLiteral("a < b and c > d"), listener.picture()};
}

inline void collectTexts(QQuickItem *item, const QString &text, QList<QQuickItem *> *found) {
    if (!item || !item->isVisible()) return;
    if (item->inherits("QQuickText") && item->property("text").toString() == text) *found << item;
    for (QQuickItem *child : item->childItems()) collectTexts(child, text, found);
}

// The same text laid out plainly, in the item's font, width and wrapping.
inline QSizeF plainLayout(QQuickItem *item, const QString &text) {
    QQmlEngine *engine = qmlEngine(item);
    if (!engine) return {};
    QQmlComponent twinType(engine);
    twinType.setData("import QtQuick\nText { textFormat: Text.PlainText }\n", QUrl());
    const std::unique_ptr<QObject> twin(twinType.create());
    if (!twin) return {};
    for (const char *name : {"font", "wrapMode", "elide", "lineHeight", "lineHeightMode", "maximumLineCount"}) {
        const QVariant value = item->property(name);
        if (value.isValid()) twin->setProperty(name, value);
    }
    if (item->property("wrapMode").toInt() != 0 || item->property("elide").toInt() != 0)
        twin->setProperty("width", item->width());
    twin->setProperty("text", text);
    return {twin->property("contentWidth").toDouble(), twin->property("contentHeight").toDouble()};
}

// Empty when the text shows under `root` and is drawn as it is written: laid out as its
// letters are plainly, where markup would have drawn fewer of them, or a picture.
inline QString drawnAsWritten(QQuickItem *root, const QString &text) {
    QList<QQuickItem *> texts;
    collectTexts(root, text, &texts);
    if (texts.isEmpty()) return QStringLiteral("\"%1\" is not shown").arg(text);
    for (QQuickItem *item : std::as_const(texts)) {
        const QSizeF plain = plainLayout(item, text);
        const QSizeF drawn(item->property("contentWidth").toDouble(), item->property("contentHeight").toDouble());
        if (plain.isEmpty() || std::abs(drawn.width() - plain.width()) > 1 ||
            std::abs(drawn.height() - plain.height()) > 1)
            return QStringLiteral("\"%1\" is drawn %2 x %3 px instead of %4 x %5: read as markup")
                .arg(text)
                .arg(drawn.width())
                .arg(drawn.height())
                .arg(plain.width())
                .arg(plain.height());
    }
    return QString();
}

} // namespace testing

// Fails the running test when the text is not shown under `root` as it was written.
#define QVERIFY_DRAWN_AS_WRITTEN(root, text)                                                       \
    do {                                                                                           \
        const QString problem_ = testing::drawnAsWritten(root, text);                              \
        QVERIFY2(problem_.isEmpty(), qPrintable(problem_));                                        \
    } while (false)
