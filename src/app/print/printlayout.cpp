/*
 * Builds page content as a tree of blocks and draws it in two steps: a parent measures its
 * children for a width, then paints each into a rectangle worked out from those sizes. No sizes
 * are kept between the steps, so painting a container measures its children again, and a child
 * must give the same answer for the same width. Columns and rows read a child's stretch and flex
 * at layout time. The factory functions at the end hide the classes behind shared pointers. No
 * container clips a child to its rectangle.
 */
#include "print/printlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace printlayout {

namespace {

// The text is broken into lines afresh in measure() and in paint(). The rectangle must be at least
// as wide as the measured width, or the text wraps into more lines than its height allows for.
class TextBlock : public Block {
public:
    TextBlock(QString text, TextStyle style, int maxLines, Qt::Alignment align)
        : m_text(std::move(text))
        , m_style(std::move(style))
        , m_maxLines(maxLines)
        , m_align(align) {}

    // The lines the text breaks into at the width, the last one elided past the limit.
    QStringList lines(const Ctx &ctx, qreal width, qreal *naturalWidth) const {
        QStringList out;
        const QFontMetricsF metrics(m_style.font, ctx.device);
        qreal widest = 0;
        const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
        for (const QString &paragraph : paragraphs) {
            QTextLayout layout(paragraph, m_style.font, ctx.device);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            bool any = false;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                any = true;
                // With a limit of 3 this is reached once two lines are in the list, and the third
                // takes all that is left of its paragraph.
                if (m_maxLines > 0 && out.size() == m_maxLines - 1) {
                    // The rest of the text goes on the last line, cut with an ellipsis.
                    const QString rest = paragraph.mid(line.textStart());
                    const bool more = rest.size() > line.textLength() ||
                                      &paragraph != &paragraphs.constLast();
                    QString shown = rest;
                    // The ellipsis is appended first, so it shows even when this paragraph fits
                    // and only later ones are dropped. If the sum is too wide, elidedText() puts
                    // its own ellipsis at the cut.
                    if (more) shown = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width);
                    if (metrics.horizontalAdvance(shown) > width)
                        shown = metrics.elidedText(shown, Qt::ElideRight, width);
                    out << shown;
                    widest = std::max(widest, std::min(width, metrics.horizontalAdvance(shown)));
                    break;
                }
                // Drops the space the line was broken at, which would push right-aligned and
                // centred lines out of place.
                out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout.endLayout();
            if (!any) out << QString();
            // The break above leaves only the inner loop, so the limit is tested again to skip the
            // remaining paragraphs.
            if (m_maxLines > 0 && out.size() >= m_maxLines) break;
        }
        if (naturalWidth) *naturalWidth = std::min(width, widest);
        return out;
    }

    qreal lineHeight(const Ctx &ctx) const {
        return QFontMetricsF(m_style.font, ctx.device).height() + m_style.lineSpacing;
    }

    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        if (m_text.isEmpty()) return {0, 0};
        qreal widest = 0;
        const QStringList shown = lines(ctx, std::max<qreal>(maxWidth, 1), &widest);
        // Rounding up keeps the width from falling just short of the text, which would make
        // paint() wrap it: 41.234 becomes 41.24. Spacing counts between lines only: three lines of
        // 12 with a spacing of 2 take 3 × 14 − 2 = 40.
        return {std::ceil(widest * 100) / 100, shown.size() * lineHeight(ctx) - m_style.lineSpacing};
    }

    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        if (m_text.isEmpty()) return;
        const QStringList shown = lines(ctx, std::max<qreal>(rect.width(), 1), nullptr);
        const QFontMetricsF metrics(m_style.font, ctx.device);
        painter.setFont(m_style.font);
        painter.setPen(m_style.color);
        qreal y = rect.top() + metrics.ascent();
        for (const QString &line : shown) {
            qreal x = rect.left();
            const qreal w = metrics.horizontalAdvance(line);
            if (m_align & Qt::AlignRight) x = rect.right() - w;
            else if (m_align & Qt::AlignHCenter) x = rect.left() + (rect.width() - w) / 2;
            painter.drawText(QPointF(x, y), line);
            y += lineHeight(ctx);
        }
    }

private:
    QString m_text;
    TextStyle m_style;
    int m_maxLines;
    Qt::Alignment m_align;
};

class SpaceBlock : public Block {
public:
    SpaceBlock(qreal w, qreal h)
        : m_size(w, h) {
        stretch = false;
    }
    QSizeF measure(const Ctx &, qreal maxWidth) const override { return {std::min(m_size.width(), maxWidth), m_size.height()}; }
    void paint(QPainter &, const Ctx &, const QRectF &) const override {}

private:
    QSizeF m_size;
};

// A negative width also sets stretch, so a column passes on its whole width. The bar is drawn with
// its own height, so a flex share in a column adds room below it instead of thickening it. Image
// and custom blocks do the same.
class RuleBlock : public Block {
public:
    RuleBlock(qreal h, QColor color, qreal w, qreal radius)
        : m_h(h)
        , m_w(w)
        , m_radius(radius)
        , m_color(color) {
        stretch = w < 0;
    }
    QSizeF measure(const Ctx &, qreal maxWidth) const override { return {m_w < 0 ? maxWidth : std::min(m_w, maxWidth), m_h}; }
    void paint(QPainter &painter, const Ctx &, const QRectF &rect) const override {
        const QRectF r(rect.topLeft(), QSizeF(m_w < 0 ? rect.width() : std::min(m_w, rect.width()), m_h));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        if (m_radius > 0) painter.drawRoundedRect(r, m_radius, m_radius);
        else painter.drawRect(r);
        // The same painter goes on to the next blocks and no save() surrounds this, so the brush
        // is cleared by hand.
        painter.setBrush(Qt::NoBrush);
    }

private:
    qreal m_h;
    qreal m_w;
    qreal m_radius;
    QColor m_color;
};

class ImageBlock : public Block {
public:
    ImageBlock(QImage image, qreal w, qreal h, qreal radius, qreal opacity, QColor fallback)
        : m_image(std::move(image))
        , m_w(w)
        , m_h(h)
        , m_radius(radius)
        , m_opacity(opacity)
        , m_fallback(fallback) {
        stretch = w < 0;
    }
    QSizeF measure(const Ctx &, qreal maxWidth) const override { return {m_w < 0 ? maxWidth : std::min(m_w, maxWidth), m_h}; }
    void paint(QPainter &painter, const Ctx &, const QRectF &rect) const override {
        const QRectF r(rect.topLeft(), QSizeF(m_w < 0 ? rect.width() : std::min(m_w, rect.width()), m_h));
        // A missing image still takes its measured room, so the blocks after it stay in place
        // whatever the fallback is.
        if (m_image.isNull()) {
            if (m_fallback.alpha() == 0) return;
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fallback);
            painter.drawRoundedRect(r, m_radius, m_radius);
            painter.setBrush(Qt::NoBrush);
            return;
        }
        paintCover(painter, m_image, r, m_radius, m_opacity);
    }

private:
    QImage m_image;
    qreal m_w;
    qreal m_h;
    qreal m_radius;
    qreal m_opacity;
    QColor m_fallback;
};

// The callback must be set, as calling an empty std::function throws. The painter is not moved to
// the box, so drawing has to start from the rectangle passed in.
class CustomBlock : public Block {
public:
    CustomBlock(qreal w, qreal h, std::function<void(QPainter &, const QRectF &)> draw)
        : m_w(w)
        , m_h(h)
        , m_draw(std::move(draw)) {
        stretch = w < 0;
    }
    QSizeF measure(const Ctx &, qreal maxWidth) const override { return {m_w < 0 ? maxWidth : std::min(m_w, maxWidth), m_h}; }
    void paint(QPainter &painter, const Ctx &, const QRectF &rect) const override {
        painter.save();
        m_draw(painter, QRectF(rect.topLeft(), QSizeF(m_w < 0 ? rect.width() : std::min(m_w, rect.width()), m_h)));
        painter.restore();
    }

private:
    qreal m_w;
    qreal m_h;
    std::function<void(QPainter &, const QRectF &)> m_draw;
};

// With room 100 and size 40 the offset is 0, 30 or 60 for start, center and end. A child larger
// than the room gets a negative one for the last two.
qreal crossOffset(Align align, qreal room, qreal size) {
    if (align == Align::center) return (room - size) / 2;
    if (align == Align::end) return room - size;
    return 0;
}

class ColumnBlock : public Block {
public:
    ColumnBlock(QList<BlockPtr> children, Align cross)
        : m_children(std::move(children))
        , m_cross(cross) {}

    // Flexible children count with their natural height here, so flex shows only when the parent
    // gives more height than was asked for, as a box with a large fixed height does.
    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        qreal h = 0;
        qreal w = 0;
        for (const BlockPtr &child : m_children) {
            const QSizeF s = child->measure(ctx, maxWidth);
            h += s.height();
            w = std::max(w, child->stretch ? maxWidth : s.width());
        }
        return {w, h};
    }

    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        QList<QSizeF> sizes;
        qreal used = 0;
        qreal shares = 0;
        for (const BlockPtr &child : m_children) {
            sizes << child->measure(ctx, rect.width());
            used += sizes.last().height();
            shares += child->flex;
        }
        // The free height is known only once all children are measured, hence the second loop. In
        // a height of 100 with 60 used, shares of 1 and 3 add 10 and 30. Children that need more
        // than the height run past the bottom.
        const qreal left = std::max<qreal>(0, rect.height() - used);
        qreal y = rect.top();
        for (int i = 0; i < m_children.size(); ++i) {
            const BlockPtr &child = m_children[i];
            qreal h = sizes[i].height();
            if (child->flex > 0 && shares > 0) h += left * child->flex / shares;
            const qreal w = child->stretch ? rect.width() : sizes[i].width();
            const qreal x = rect.left() + (child->stretch ? 0 : crossOffset(m_cross, rect.width(), w));
            child->paint(painter, ctx, QRectF(x, y, w, h));
            y += h;
        }
    }

    // Rows, flows, sized blocks and boxes keep the default empty list, so a column inside one of
    // them is not offered for splitting.
    QList<BlockPtr> splitParts() const override { return m_children; }

private:
    QList<BlockPtr> m_children;
    Align m_cross;
};

class RowBlock : public Block {
public:
    RowBlock(QList<BlockPtr> children, Align cross)
        : m_children(std::move(children))
        , m_cross(cross) {}

    // Children without flex are measured first, left to right, each within what the earlier ones
    // left, so a wide one can starve those after it. Flexible ones then divide the rest: of 300,
    // fixed widths of 60 and 40 leave 200, and shares of 1 and 3 get 50 and 150.
    QList<QSizeF> layout(const Ctx &ctx, qreal maxWidth) const {
        QList<QSizeF> sizes(m_children.size());
        qreal used = 0;
        qreal shares = 0;
        for (int i = 0; i < m_children.size(); ++i) {
            if (m_children[i]->flex > 0) {
                shares += m_children[i]->flex;
                continue;
            }
            sizes[i] = m_children[i]->measure(ctx, std::max<qreal>(0, maxWidth - used));
            used += sizes[i].width();
        }
        const qreal left = std::max<qreal>(0, maxWidth - used);
        for (int i = 0; i < m_children.size(); ++i) {
            if (m_children[i]->flex <= 0) continue;
            // Only a child that added to shares gets here, so it is not zero. The height is taken
            // at the final width because wrapping depends on it.
            const qreal w = left * m_children[i]->flex / shares;
            sizes[i] = QSizeF(w, m_children[i]->measure(ctx, w).height());
        }
        return sizes;
    }

    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        const QList<QSizeF> sizes = layout(ctx, maxWidth);
        qreal w = 0;
        qreal h = 0;
        bool flexible = false;
        for (int i = 0; i < sizes.size(); ++i) {
            w += sizes[i].width();
            h = std::max(h, sizes[i].height());
            flexible = flexible || m_children[i]->flex > 0;
        }
        return {flexible ? maxWidth : std::min(w, maxWidth), h};
    }

    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        const QList<QSizeF> sizes = layout(ctx, rect.width());
        qreal x = rect.left();
        for (int i = 0; i < m_children.size(); ++i) {
            const qreal h = sizes[i].height();
            // A child keeps its own height and is only moved, so a box is not drawn down to the
            // height of a taller neighbour.
            const qreal y = rect.top() + crossOffset(m_cross, rect.height(), h);
            m_children[i]->paint(painter, ctx, QRectF(x, y, sizes[i].width(), h));
            x += sizes[i].width();
        }
    }

private:
    QList<BlockPtr> m_children;
    Align m_cross;
};

class FlowBlock : public Block {
public:
    FlowBlock(QList<BlockPtr> children, qreal gap, qreal lineGap)
        : m_children(std::move(children))
        , m_gap(gap)
        , m_lineGap(lineGap) {}

    struct Placed {
        QRectF rect;
    };
    QList<QRectF> place(const Ctx &ctx, qreal maxWidth, qreal *height) const {
        QList<QRectF> out;
        qreal x = 0;
        qreal y = 0;
        qreal lineH = 0;
        QList<int> line;
        // A line's height is known only when it is complete, so children are placed at its top and
        // centred afterwards: in a line of 20, a child of 12 moves down 4. This has to run before
        // y and lineH change.
        const auto closeLine = [&] {
            for (int index : line)
                out[index].moveTop(y + (lineH - out[index].height()) / 2);
            line.clear();
        };
        for (int i = 0; i < m_children.size(); ++i) {
            const QSizeF s = m_children[i]->measure(ctx, maxWidth);
            // The empty rectangle keeps the list in step with the children, and a child without
            // width adds no gap.
            if (s.isEmpty() && s.width() <= 0) {
                out << QRectF();
                continue;
            }
            // The first child of a line stays even if it is too wide, since wrapping would not
            // help. With width 100 and gap 10, children of 40 and 50 end exactly at 100 and share
            // a line.
            if (!line.isEmpty() && x + s.width() > maxWidth) {
                closeLine();
                y += lineH + m_lineGap;
                x = 0;
                lineH = 0;
            }
            out << QRectF(x, y, s.width(), s.height());
            line << i;
            x += s.width() + m_gap;
            lineH = std::max(lineH, s.height());
        }
        closeLine();
        if (height) *height = out.isEmpty() || lineH == 0 ? y : y + lineH;
        return out;
    }

    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        qreal h = 0;
        place(ctx, maxWidth, &h);
        return {maxWidth, h};
    }
    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        const QList<QRectF> rects = place(ctx, rect.width(), nullptr);
        for (int i = 0; i < m_children.size(); ++i)
            if (rects[i].isValid()) m_children[i]->paint(painter, ctx, rects[i].translated(rect.topLeft()));
    }

private:
    QList<BlockPtr> m_children;
    qreal m_gap;
    qreal m_lineGap;
};

class SizedBlock : public Block {
public:
    SizedBlock(BlockPtr child, qreal width)
        : m_child(std::move(child))
        , m_width(width) {
        // Otherwise a column would hand over its full width, which paint() passes straight on to
        // the child.
        stretch = false;
    }
    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        const qreal w = std::min(m_width, maxWidth);
        return {w, m_child->measure(ctx, w).height()};
    }
    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        m_child->paint(painter, ctx, rect);
    }

private:
    BlockPtr m_child;
    qreal m_width;
};

class BoxBlock : public Block {
public:
    BoxBlock(BlockPtr child, BoxStyle style)
        : m_child(std::move(child))
        , m_style(std::move(style)) {
        // Read once here, so calling natural() on the child afterwards does not change the box.
        stretch = m_child ? m_child->stretch : true;
    }
    // Padding comes off the width before the child is measured and is added back after: in 200
    // with 8 on each side the child gets 184, and a non-stretching one of 50 × 20 gives a box of
    // 66 × 36. A fixed height includes the padding. The border adds no room.
    QSizeF measure(const Ctx &ctx, qreal maxWidth) const override {
        const QMarginsF &p = m_style.padding;
        const qreal inner = std::max<qreal>(0, maxWidth - p.left() - p.right());
        const QSizeF s = m_child ? m_child->measure(ctx, inner) : QSizeF();
        const qreal h = m_style.height >= 0 ? m_style.height : s.height() + p.top() + p.bottom();
        return {stretch ? maxWidth : std::min(maxWidth, s.width() + p.left() + p.right()), h};
    }
    // The fill goes under the child and the frame over it, so a child reaching the edge, such as
    // an image with no padding, cannot hide the frame.
    void paint(QPainter &painter, const Ctx &ctx, const QRectF &rect) const override {
        painter.save();
        if (m_style.fill.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.fill);
            painter.drawRoundedRect(rect, m_style.radius, m_style.radius);
        }
        painter.restore();
        if (m_child) m_child->paint(painter, ctx, rect.marginsRemoved(m_style.padding));
        if (m_style.borderWidth > 0 && m_style.border.alpha() > 0) {
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(m_style.border, m_style.borderWidth));
            // A pen is centred on its path, so moving the path in by half its width keeps the
            // whole stroke inside the rectangle.
            const qreal half = m_style.borderWidth / 2;
            painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), m_style.radius, m_style.radius);
            painter.restore();
        }
    }

private:
    BlockPtr m_child;
    BoxStyle m_style;
};

} // namespace

QFont font(const QString &family, qreal size, qreal letterSpacing) {
    QFont f(family);
    f.setPointSizeF(size);
    f.setKerning(true);
    // Shaping swaps in alternate glyphs (Fraunces has many) that a PDF reader cannot map
    // back to letters; without it the text reads back as typed.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    f.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

BlockPtr text(const QString &text, const TextStyle &style, int maxLines, Qt::Alignment align) {
    return std::make_shared<TextBlock>(text, style, maxLines, align);
}
BlockPtr vspace(qreal height) {
    return std::make_shared<SpaceBlock>(0, height);
}
BlockPtr hspace(qreal width) {
    return std::make_shared<SpaceBlock>(width, 0);
}
// It has no size of its own and grows only by free room: between two fixed children of a row it
// pushes them to opposite sides.
BlockPtr flexSpace(qreal share) {
    auto b = std::make_shared<SpaceBlock>(0, 0);
    b->flex = share;
    return b;
}
BlockPtr rule(qreal height, const QColor &color, qreal width, qreal radius) {
    return std::make_shared<RuleBlock>(height, color, width, radius);
}
BlockPtr image(const QImage &img, qreal width, qreal height, qreal radius, qreal opacity, const QColor &fallback) {
    return std::make_shared<ImageBlock>(img, width, height, radius, opacity, fallback);
}
BlockPtr custom(qreal width, qreal height, std::function<void(QPainter &, const QRectF &)> draw) {
    return std::make_shared<CustomBlock>(width, height, std::move(draw));
}
BlockPtr column(QList<BlockPtr> children, Align cross) {
    return std::make_shared<ColumnBlock>(std::move(children), cross);
}
BlockPtr row(QList<BlockPtr> children, Align cross) {
    return std::make_shared<RowBlock>(std::move(children), cross);
}
BlockPtr flow(QList<BlockPtr> children, qreal gap, qreal lineGap) {
    return std::make_shared<FlowBlock>(std::move(children), gap, lineGap);
}
BlockPtr sized(BlockPtr child, qreal width) {
    return std::make_shared<SizedBlock>(std::move(child), width);
}
BlockPtr box(BlockPtr child, const BoxStyle &style) {
    return std::make_shared<BoxBlock>(std::move(child), style);
}
// Changes the given block itself and returns it for nesting, so a block shared by two parents
// changes in both.
BlockPtr withFlex(BlockPtr block, qreal share) {
    block->flex = share;
    return block;
}
// Lets a box shrink to its content. A rule, image or custom block with a negative width still
// measures the full width, because it goes by its stored width and not by stretch.
BlockPtr natural(BlockPtr block) {
    block->stretch = false;
    return block;
}

void paintCover(QPainter &painter, const QImage &image, const QRectF &rect, qreal radius, qreal opacity) {
    if (image.isNull() || rect.isEmpty()) return;
    // The part of the image with the box's shape, centred.
    const qreal boxAspect = rect.width() / rect.height();
    const qreal imageAspect = qreal(image.width()) / image.height();
    QRectF source(0, 0, image.width(), image.height());
    // Only the side that is too long is cut: in a square box a 400 × 200 image shows its middle
    // 200 × 200 from x = 100, and a 200 × 400 one the same from y = 100.
    if (imageAspect > boxAspect) {
        const qreal w = image.height() * boxAspect;
        source = QRectF((image.width() - w) / 2, 0, w, image.height());
    } else {
        const qreal h = image.width() / boxAspect;
        source = QRectF(0, (image.height() - h) / 2, image.width(), h);
    }
    painter.save();
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(rect, radius, radius);
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    // Multiplying keeps an opacity the caller has set, just as the intersected clip above keeps
    // the caller's clip.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(rect, image, source);
    painter.restore();
}

} // namespace printlayout
