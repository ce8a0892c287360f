#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

// The small layout layer both page designs share, over QPainter: blocks that measure
// themselves for a width and paint into a rectangle. Columns stack, rows share their width
// (flexible parts take what is left), flows wrap, texts wrap with a line limit, boxes fill
// and frame with rounded corners, images cover their box with an opacity.
namespace printlayout {

// Fonts are measured on the device that is drawn on (the PDF at 72 units an inch).
struct Ctx {
    QPaintDevice *device = nullptr;
};

class Block {
public:
    virtual ~Block() = default;
    // The natural size within the width (never wider).
    virtual QSizeF measure(const Ctx &ctx, qreal maxWidth) const = 0;
    virtual void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const = 0;
    // The children a page may spread over more than one sheet; none for a block that
    // goes whole.
    virtual QList<std::shared_ptr<Block>> splitParts() const { return {}; }

    // In a column: whether it takes the full width (else its natural width, at the left).
    bool stretch = true;
    // A share of the room left along the parent's direction; 0 for none.
    qreal flex = 0;
};
using BlockPtr = std::shared_ptr<Block>;

struct TextStyle {
    QFont font;
    QColor color;
    qreal lineSpacing = 0; // extra room between lines
};

// A font of a family at a size in points, with letter spacing.
QFont font(const QString &family, qreal size, qreal letterSpacing = 0);

BlockPtr text(const QString &text, const TextStyle &style, int maxLines = 0,
              Qt::Alignment align = Qt::AlignLeft);
// Room: a height in a column, a width in a row.
BlockPtr vspace(qreal height);
BlockPtr hspace(qreal width);
// Takes the room that is left.
BlockPtr flexSpace(qreal share = 1);
// A filled bar; width < 0 for the full width.
BlockPtr rule(qreal height, const QColor &color, qreal width = -1, qreal radius = 0);
// An image scaled to cover its box, centred, clipped to the corners; width < 0 for the full
// width. A null image gives the fallback colour (transparent: nothing).
BlockPtr image(const QImage &image, qreal width, qreal height, qreal radius = 0, qreal opacity = 1,
               const QColor &fallback = Qt::transparent);
// Something drawn by hand in a box of the size; width < 0 for the full width.
BlockPtr custom(qreal width, qreal height, std::function<void(QPainter &, const QRectF &)> draw);

enum class Align { start, center, end };
BlockPtr column(QList<BlockPtr> children, Align cross = Align::start);
BlockPtr row(QList<BlockPtr> children, Align cross = Align::start);
BlockPtr flow(QList<BlockPtr> children, qreal gap, qreal lineGap);
// A fixed width for the child (its height its own).
BlockPtr sized(BlockPtr child, qreal width);

struct BoxStyle {
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    qreal borderWidth = 0;
    qreal radius = 0;
    QMarginsF padding;
    qreal height = -1; // fixed height, < 0 for the child's
};
BlockPtr box(BlockPtr child, const BoxStyle &style);

BlockPtr withFlex(BlockPtr block, qreal share = 1);
BlockPtr natural(BlockPtr block);

// Paints an image scaled to cover the rectangle, centred, with the corners and opacity.
void paintCover(QPainter &painter, const QImage &image, const QRectF &rect, qreal radius = 0, qreal opacity = 1);

// One page of the document: a background over the whole sheet, then inside the margins a
// body of blocks over a footer. A body longer than one sheet continues on the next one,
// with the same background, decoration and footer.
struct PageSpec {
    std::function<void(QPainter &, const QRectF &sheet)> background;
    // Drawn under the blocks of each sheet of the page, in the body's rectangle.
    std::function<void(QPainter &, const QRectF &body, int sheetIndex)> decorate;
    QMarginsF inset; // of the blocks inside the body
    QList<BlockPtr> items;
};

} // namespace printlayout
