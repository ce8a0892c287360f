#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class LanguageController;
class QJSEngine;
class QQmlEngine;

// Hands the root state's language controller to every view: LanguageScope.controller in QML.
class LanguageScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("root/languagecontroller.h")
    Q_PROPERTY(LanguageController *controller READ controller CONSTANT)
public:
    explicit LanguageScope(LanguageController *controller, QObject *parent = nullptr);
    static LanguageScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The running root state's controller; null without one.
    static LanguageController *maybeOf();
    LanguageController *controller() const { return m_controller; }

private:
    LanguageController *m_controller;
};
