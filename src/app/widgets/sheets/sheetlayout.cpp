/*
 * Works out widths, heights and fills of sheets and overlay pages purely from the window
 * measurements passed in, so nothing has to be set up or called in order. The free functions hold
 * the rules, and SheetLayout hands them to QML, turning plain numbers into optionals where a rule
 * can be absent.
 */
#include "widgets/sheets/sheetlayout.h"

#include <algorithm>

namespace sheetlayout {

double editorSheetMaxWidth(double windowWidth, std::optional<double> maxWidth) {
    if (maxWidth) return *maxWidth;
    // The width jumps at the threshold: a window of 1099 gets 640, one of 1100 gets 0.75 * 1100 =
    // 825.
    if (windowWidth >= wideWindowFrom) return wideSheetShare * windowWidth;
    return narrowSheetCap;
}

SheetHeight keyboardSheetHeight(double windowHeight, double keyboardInset, std::optional<double> heightFactor,
                                std::optional<double> maxHeightFactor, double topInset) {
    const double inset = std::max(0.0, keyboardInset);
    // Negative insets count as none. A window of 800 with a keyboard of 300 leaves 500, so a
    // factor of 0.92 (736) is cut to 500. With less than 120 left, the floor of 120 wins.
    const double usable = std::max(leastSheetHeight, windowHeight - inset - std::max(0.0, topInset));
    SheetHeight result;
    result.bottomPadding = inset;
    // An exact factor takes precedence when both are given; with neither, both heights stay empty
    // and only the padding is set.
    if (heightFactor)
        result.exact = std::min(windowHeight * *heightFactor, usable);
    else if (maxHeightFactor)
        result.cap = std::min(windowHeight * *maxHeightFactor, usable);
    return result;
}

double overlaySheetWidth(double windowWidth) {
    if (windowWidth < compactOverlayBelow) return windowWidth;
    return std::max(overlayShare * windowWidth, overlayLeastWidth);
}

QRectF overlayGlassRect(double windowWidth, double windowHeight, double compactInset) {
    const bool compact = windowWidth < compactOverlayBelow;
    const double side = compact ? compactInset : 0;
    const double top = 8;
    const double bottom = 12;
    // A width of 400 with an inset of 12 leaves 376, starting at 12. A width of 1000 has no side
    // inset, so the column is 700 wide and starts at (1000 - 700) / 2 = 150.
    const double space = std::max(0.0, windowWidth - 2 * side);
    const double width = compact ? space : std::min(overlaySheetWidth(windowWidth), space);
    const double height = std::max(0.0, windowHeight - top - bottom);
    return QRectF(side + (space - width) / 2, top, width, height);
}

QColor overlayGlassFill(bool dark) {
    return dark ? QColor::fromRgba(0xCC101E2C) : QColor::fromRgba(0xCCF7FBFF);
}

QColor overlayPageFill(bool dark) {
    QColor fill = overlayGlassFill(dark);
    fill.setAlpha(255);
    return fill;
}

} // namespace sheetlayout

namespace {
// NaN fails the comparison too and so also becomes none.
std::optional<double> positiveOrNone(double value) {
    return value > 0 ? std::optional<double>(value) : std::nullopt;
}
} // namespace

double SheetLayout::editorSheetMaxWidth(double windowWidth, double maxWidth) const {
    return sheetlayout::editorSheetMaxWidth(windowWidth, positiveOrNone(maxWidth));
}

double SheetLayout::sheetContentHeight(double windowHeight, double keyboardInset, double heightFactor,
                                       double maxHeightFactor, double contentHeight, double topInset) const {
    const auto rule = sheetlayout::keyboardSheetHeight(
        windowHeight, keyboardInset, positiveOrNone(heightFactor), positiveOrNone(maxHeightFactor), topInset);
    // The content's own height plays no part here, and the keyboard padding is not included in the
    // returned height.
    if (rule.exact) return *rule.exact;
    // Short content stays short: under a cap of 500, content of 300 keeps 300 and content of 700
    // gets 500.
    if (rule.cap) return std::min(contentHeight, *rule.cap);
    // A sheet without a share of its own still keeps below the inset.
    return topInset > 0 ? std::min(contentHeight, std::max(sheetlayout::leastSheetHeight,
                                                           windowHeight - std::max(0.0, keyboardInset) - topInset))
                        : contentHeight;
}

QRectF SheetLayout::overlayGlassRect(double windowWidth, double windowHeight, double compactInset) const {
    return sheetlayout::overlayGlassRect(windowWidth, windowHeight, compactInset);
}

QColor SheetLayout::overlayPageFill(bool dark) const {
    return sheetlayout::overlayPageFill(dark);
}

QColor SheetLayout::overlayGlassFill(bool dark) const {
    return sheetlayout::overlayGlassFill(dark);
}
