/*
 * Gives QML one shared object with the colours and sizes of the species screens. The properties
 * read the members directly and are declared constant, so they have no change signal and bindings
 * would not notice a value altered at run time; change the initialisers instead.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The species screens' fixed colours and measures, the same in both themes.
class LifeLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor backPlate MEMBER backPlate CONSTANT)
    Q_PROPERTY(double band MEMBER band CONSTANT)
    Q_PROPERTY(double bandIcon MEMBER bandIcon CONSTANT)
    Q_PROPERTY(double boxRadius MEMBER boxRadius CONSTANT)
    Q_PROPERTY(double spinner MEMBER spinner CONSTANT)
    Q_PROPERTY(double bodyLines MEMBER bodyLines CONSTANT)
    Q_PROPERTY(double cellRatio MEMBER cellRatio CONSTANT)
    Q_PROPERTY(double wideGrid MEMBER wideGrid CONSTANT)
    Q_PROPERTY(double middleGrid MEMBER middleGrid CONSTANT)
    Q_PROPERTY(double gridGap MEMBER gridGap CONSTANT)
    Q_PROPERTY(double pictureTint MEMBER pictureTint CONSTANT)
    Q_PROPERTY(double progressHeight MEMBER progressHeight CONSTANT)

public:
    using QObject::QObject;

    QColor teal{0x14, 0xB8, 0xA6};
    // Black at 45 percent opacity, so what lies beneath it shows through.
    QColor backPlate = QColor::fromRgbF(0, 0, 0, 0.45f);
    double band = 196;
    double bandIcon = 64;
    double boxRadius = 16;
    double spinner = 18;
    // A factor, like cellRatio and pictureTint, unlike the whole-number sizes around it.
    double bodyLines = 1.4;
    double cellRatio = 0.78;
    double wideGrid = 900;
    double middleGrid = 620;
    double gridGap = 10;
    double pictureTint = 0.12;
    double progressHeight = 6;
};
