/*
 * Gives QML one shared object with fixed colours and sizes, so the screens need not repeat the
 * numbers. The fields are exposed with MEMBER and CONSTANT and have no change signal, so a value
 * written at run time would not reach bindings already evaluated; change the initialisers instead.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The horizon screens' fixed accents and measures, the same in both themes.
class HorizonLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor gold MEMBER gold CONSTANT)
    Q_PROPERTY(QColor goldChip MEMBER goldChip CONSTANT)
    Q_PROPERTY(QColor goldSelected MEMBER goldSelected CONSTANT)
    Q_PROPERTY(QColor goldPill MEMBER goldPill CONSTANT)
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor tealChip MEMBER tealChip CONSTANT)
    Q_PROPERTY(QColor tealPill MEMBER tealPill CONSTANT)
    Q_PROPERTY(QColor darkBase MEMBER darkBase CONSTANT)
    Q_PROPERTY(QColor bannerShade MEMBER bannerShade CONSTANT)
    Q_PROPERTY(QColor white MEMBER white CONSTANT)
    Q_PROPERTY(double ruleHeight MEMBER ruleHeight CONSTANT)
    Q_PROPERTY(double bannerHeight MEMBER bannerHeight CONSTANT)
    Q_PROPERTY(double bannerRadius MEMBER bannerRadius CONSTANT)
    Q_PROPERTY(double envelopeRadius MEMBER envelopeRadius CONSTANT)
    Q_PROPERTY(double cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(double stripHeight MEMBER stripHeight CONSTANT)
    Q_PROPERTY(double stripSlot MEMBER stripSlot CONSTANT)
    Q_PROPERTY(double cellMaxWidth MEMBER cellMaxWidth CONSTANT)
    Q_PROPERTY(double cellGap MEMBER cellGap CONSTANT)
    Q_PROPERTY(double cellRatio MEMBER cellRatio CONSTANT)
    Q_PROPERTY(double chipText MEMBER chipText CONSTANT)
    Q_PROPERTY(double pillText MEMBER pillText CONSTANT)
    Q_PROPERTY(double flagSize MEMBER flagSize CONSTANT)
    Q_PROPERTY(double emptyIcon MEMBER emptyIcon CONSTANT)
    Q_PROPERTY(double searchWidth MEMBER searchWidth CONSTANT)
    Q_PROPERTY(double searchListHeight MEMBER searchListHeight CONSTANT)
    Q_PROPERTY(double nestedInset MEMBER nestedInset CONSTANT)
    Q_PROPERTY(double rowInset MEMBER rowInset CONSTANT)
    Q_PROPERTY(double headerText MEMBER headerText CONSTANT)
    Q_PROPERTY(double maxWidth MEMBER maxWidth CONSTANT)

public:
    using QObject::QObject;

    // Opaque, since the alpha argument is left at its default of 255. The three golds below repeat
    // these bytes, so a new base colour must be entered in all four.
    QColor gold{0xE8, 0xB8, 0x6D};
    // fromRgbF takes parts from 0 to 1, hence the division: 0xE8 is 232, and 232 / 255 is about
    // 0.91. The last number is the alpha, here 18 percent, so what lies behind shows through.
    QColor goldChip = QColor::fromRgbF(0xE8 / 255.0, 0xB8 / 255.0, 0x6D / 255.0, 0.18);
    QColor goldSelected = QColor::fromRgbF(0xE8 / 255.0, 0xB8 / 255.0, 0x6D / 255.0, 0.28);
    QColor goldPill = QColor::fromRgbF(0xE8 / 255.0, 0xB8 / 255.0, 0x6D / 255.0, 0.92);
    // tealChip and tealPill repeat these bytes, with the same alphas as the matching golds, 0.18
    // and 0.92.
    QColor teal{0x14, 0xB8, 0xA6};
    QColor tealChip = QColor::fromRgbF(0x14 / 255.0, 0xB8 / 255.0, 0xA6 / 255.0, 0.18);
    QColor tealPill = QColor::fromRgbF(0x14 / 255.0, 0xB8 / 255.0, 0xA6 / 255.0, 0.92);
    QColor darkBase{0x0B, 0x1C, 0x2C};
    // The darkBase colour at 80 percent alpha, so a change to darkBase has to be made here as
    // well.
    QColor bannerShade = QColor::fromRgbF(0x0B / 255.0, 0x1C / 255.0, 0x2C / 255.0, 0.8);
    QColor white{0xFF, 0xFF, 0xFF};
    double ruleHeight = 3;
    double bannerHeight = 112;
    double bannerRadius = 12;
    double envelopeRadius = 18;
    double cardRadius = 16;
    double stripHeight = 168;
    double stripSlot = 140;
    double cellMaxWidth = 220;
    double cellGap = 10;
    double cellRatio = 0.78;
    double chipText = 11;
    double pillText = 10;
    double flagSize = 16;
    double emptyIcon = 48;
    double searchWidth = 420;
    double searchListHeight = 280;
    double nestedInset = 28;
    double rowInset = 12;
    double headerText = 12;
    double maxWidth = 980;
};
