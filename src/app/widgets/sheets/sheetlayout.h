#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace sheetlayout {

inline constexpr double leastSheetHeight = 120;
inline constexpr double wideWindowFrom = 1100;
inline constexpr double wideSheetShare = 0.75;
inline constexpr double narrowSheetCap = 640;
inline constexpr double editorHeightFactor = 0.92;
inline constexpr double compactOverlayBelow = 720;
inline constexpr double overlayShare = 0.7;
inline constexpr double overlayLeastWidth = 280;

// The widest an editor sheet may be in a window this wide; a caller's cap always wins.
double editorSheetMaxWidth(double windowWidth, std::optional<double> maxWidth = std::nullopt);

// How tall a sheet body is: with `heightFactor` exactly that share of the window, else its
// content's height up to `maxHeightFactor`'s share, never beyond what the keyboard below and
// `topInset` above leave (at least 120 px); the body is padded below by the whole keyboard
// inset on top of that.
struct SheetHeight {
    std::optional<double> exact; // the content's height is this
    std::optional<double> cap;   // the content keeps its own height up to this
    double bottomPadding = 0;
};
SheetHeight keyboardSheetHeight(double windowHeight, double keyboardInset, std::optional<double> heightFactor,
                                std::optional<double> maxHeightFactor, double topInset = 0);

// The glass column of a full-window overlay page inside a window of this size (its safe
// area); edge to edge with side insets below 720 px, else 0.7 of the width, centred.
QRectF overlayGlassRect(double windowWidth, double windowHeight, double compactInset = 12);
// The width that overlay-sized editors pass as their sheet cap.
double overlaySheetWidth(double windowWidth);
QColor overlayGlassFill(bool dark);
// The same fill without its see-through, for a page whose text would otherwise run over the
// screen under it where the desktop draws no blur.
QColor overlayPageFill(bool dark);

} // namespace sheetlayout

// The sheet rules for QML; a factor or cap of 0 or less means none.
class SheetLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SheetLayout(QObject *parent = nullptr)
        : QObject(parent) {}
    Q_INVOKABLE double editorSheetMaxWidth(double windowWidth, double maxWidth = 0) const;
    // The height of a sheet body's content: `contentHeight` bounded as the rule says.
    Q_INVOKABLE double sheetContentHeight(double windowHeight, double keyboardInset, double heightFactor,
                                          double maxHeightFactor, double contentHeight, double topInset = 0) const;
    Q_INVOKABLE QRectF overlayGlassRect(double windowWidth, double windowHeight,
                                        double compactInset = 12) const;
    Q_INVOKABLE QColor overlayGlassFill(bool dark) const;
    Q_INVOKABLE QColor overlayPageFill(bool dark) const;
};
