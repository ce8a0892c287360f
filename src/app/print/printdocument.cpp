/*
 * Lays blocks out on sheets and writes them as a PDF held in memory. For each page, addPage
 * measures the blocks, gathers those that fit, and paints them when the sheet is full or the page
 * ends; beginSheet opens each sheet, draws background, footer and decoration, and hands back the
 * room left for blocks. One painter and one page count run through the whole document. finish
 * comes last: it closes the PDF and appends the author and subject, so pages must be added before
 * it.
 */
#include "print/printdocument.h"

#include <algorithm>

using namespace printlayout;

namespace {

// In points: 39.6 is 0.55 inch, and 39.685 is 14 mm (14 / 25.4 * 72).
constexpr qreal letterMargin = 39.6;
constexpr qreal a4Margin = 39.68503937007874;

QByteArray xmpOf(const PrintDocument::Info &info) {
    // Titles and names are free text, so `&` or `<` must be escaped or the XML would no longer
    // parse.
    const auto esc = [](const QString &text) { return text.toHtmlEscaped().toUtf8(); };
    return QByteArray("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                      "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
                      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>") +
           esc(info.title) +
           "</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>" + esc(info.author) +
           "</rdf:li></rdf:Seq></dc:creator><dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" +
           esc(info.subject) + "</rdf:li></rdf:Alt></dc:description><xmp:CreatorTool>" + esc(info.creator) +
           "</xmp:CreatorTool><xmp:CreateDate>" +
           QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() +
           "</xmp:CreateDate></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// A text as a PDF string: UTF-16 big-endian with its byte order mark, in hex.
QByteArray pdfText(const QString &text) {
    QByteArray out("<FEFF");
    // Each UTF-16 unit becomes four digits, so "A" gives <FEFF0041>. A character outside the basic
    // plane is two QChars and comes out as its surrogate pair, as PDF expects.
    for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// The writer's information dictionary holds only the title, creator, producer and date;
// the author and subject are added in an update appended to the file, which redefines that
// dictionary and leaves every byte before it in place. The bytes as they were when the
// file is not laid out as the writer lays it out.
QByteArray withAuthorAndSubject(const QByteArray &pdf, const PrintDocument::Info &info) {
    // The last trailer and startxref are the ones a PDF reader starts from, hence the search from
    // the end.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < trailerAt) return pdf;
    const QByteArray trailer = pdf.mid(trailerAt, startAt - trailerAt);
    const auto entry = [&trailer](const QByteArray &name) -> QByteArray {
        const qsizetype at = trailer.indexOf(name + ' ');
        if (at < 0) return {};
        const qsizetype end = trailer.indexOf('\n', at);
        return trailer.mid(at + name.size() + 1, end - at - name.size() - 1).trimmed();
    };
    const QByteArray size = entry("/Size");
    const QByteArray root = entry("/Root");
    const QByteArray infoRef = entry("/Info");
    // A reference such as "3 0 R" gives the object number "3".
    const QByteArray infoNumber = infoRef.split(' ').value(0);
    // The 9 skips the word "startxref"; the number after it is the offset of the existing
    // cross-reference table.
    const QByteArray previous = pdf.mid(startAt + 9).trimmed().split('\n').value(0).trimmed();
    if (size.isEmpty() || root.isEmpty() || infoNumber.isEmpty() || previous.isEmpty()) return pdf;
    const QByteArray opening = infoNumber + " 0 obj\n<<\n";
    const qsizetype objectAt = pdf.indexOf(opening);
    const qsizetype closing = objectAt < 0 ? -1 : pdf.indexOf("\n>>\nendobj", objectAt);
    if (closing < 0) return pdf;
    const QByteArray entries = pdf.mid(objectAt + opening.size(), closing - objectAt - opening.size());

    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    // Taken after the newline is added, so the offset points at the first byte of the new object.
    // The table below needs it exact.
    const qsizetype redefinedAt = out.size();
    out += opening + entries + "\n/Author " + pdfText(info.author) + "\n/Subject " + pdfText(info.subject) +
           "\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // Cross-reference entries have a fixed length of 20 bytes: a ten-digit padded offset (51234
    // becomes 0000051234), the generation, the letter, a space and the newline. Dropping that
    // space would break the table.
    out += "xref\n0 1\n0000000000 65535 f \n" + infoNumber + " 1\n" +
           QByteArray::number(redefinedAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev leads readers to the old table for the objects not redefined here. /Size stays the
    // same because the update reuses an existing object number.
    out += "trailer\n<<\n/Size " + size + "\n/Info " + infoRef + "\n/Root " + root + "\n/Prev " + previous +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace

QPageSize PrintDocument::pageSizeOf(const QString &paper) {
    return paper == QLatin1String("letter") ? QPageSize(QPageSize::Letter) : QPageSize(QPageSize::A4);
}

qreal PrintDocument::marginOf(const QString &paper) {
    return paper == QLatin1String("letter") ? letterMargin : a4Margin;
}

PrintDocument::PrintDocument(const QString &paper, const Info &info)
    : m_info(info)
    , m_buffer(&m_bytes) {
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    // At 72 dots per inch one painter unit is one point, which matches the sheet and margins
    // computed in points.
    m_writer->setResolution(72);
    m_writer->setPageSize(pageSizeOf(paper));
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_writer->setTitle(info.title);
    m_writer->setCreator(info.creator);
    m_writer->setDocumentXmpMetadata(xmpOf(info));
    m_margin = marginOf(paper);
    m_sheet = QRectF(QPointF(0, 0), pageSizeOf(paper).size(QPageSize::Point));
    m_ctx.device = m_writer.get();
}

PrintDocument::~PrintDocument() {
    // Covers a document dropped without finish(): the painter must end while the writer it draws
    // on still exists.
    if (m_painter.isActive()) m_painter.end();
}

void PrintDocument::beginSheet(const PageSpec &page, int sheetIndex, QRectF *body) {
    // Beginning the painter already opens the first page, so newPage() is called only from the
    // second sheet on; otherwise the document would start with a blank one.
    if (m_pages == 0) m_painter.begin(m_writer.get());
    else m_writer->newPage();
    ++m_pages;
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (page.background) {
        m_painter.save();
        page.background(m_painter, m_sheet);
        m_painter.restore();
    }
    const QRectF area = content();
    qreal footerHeight = 0;
    if (footer) {
        // The count has already gone up, so the footer gets page numbers from 1. Its height is
        // measured per sheet and can differ between them.
        const BlockPtr f = footer(m_pages);
        footerHeight = f->measure(m_ctx, area.width()).height();
        f->paint(m_painter, m_ctx, QRectF(area.left(), area.bottom() - footerHeight, area.width(), footerHeight));
    }
    *body = QRectF(area.left(), area.top(), area.width(), area.height() - footerHeight - (footer ? footerGap : 0));
    // Runs once the body is known and before any block is painted, so decoration lies beneath the
    // blocks.
    if (page.decorate) {
        m_painter.save();
        page.decorate(m_painter, *body, sheetIndex);
        m_painter.restore();
    }
}

void PrintDocument::addPage(const PageSpec &page) {
    QRectF body;
    int sheetIndex = 0;
    beginSheet(page, sheetIndex, &body);
    QRectF inner = body.marginsRemoved(page.inset);

    // Blocks are placed in order; one that does not fit what is left of a sheet starts the
    // next, one taller than a whole sheet is taken apart when it can be, else shrunk to fit.
    QList<BlockPtr> pending = page.items;
    QList<QPair<BlockPtr, qreal>> placed;
    qreal used = 0;
    const auto flush = [&](bool last) {
        qreal shares = 0;
        for (const auto &[block, h] : placed)
            shares += block->flex;
        const qreal left = std::max<qreal>(0, inner.height() - used);
        qreal y = inner.top();
        for (const auto &[block, h] : placed) {
            qreal height = h;
            // Only the last sheet shares out its free room. With 90 points left, blocks of flex 1
            // and 2 grow by 30 and 60.
            if (last && block->flex > 0 && shares > 0) height += left * block->flex / shares;
            const QSizeF natural = block->measure(m_ctx, inner.width());
            const qreal w = block->stretch ? inner.width() : natural.width();
            block->paint(m_painter, m_ctx, QRectF(inner.left(), y, w, height));
            y += height;
        }
        placed.clear();
        used = 0;
    };
    while (!pending.isEmpty()) {
        const BlockPtr block = pending.takeFirst();
        const qreal h = block->measure(m_ctx, inner.width()).height();
        // The 0.01 absorbs rounding in the summed heights, so blocks that fill the sheet exactly
        // are not pushed to the next.
        if (used + h <= inner.height() + 0.01) {
            placed.append({block, h});
            used += h;
            continue;
        }
        if (h > inner.height() + 0.01) {
            const QList<BlockPtr> parts = block->splitParts();
            if (!parts.isEmpty()) {
                // The parts go back to the front of the queue and pass the same checks, so the
                // first of them can still use the room left on this sheet. Parts have to be
                // smaller than the whole, or this would repeat without end.
                pending = parts + pending;
                continue;
            }
        }
        if (!placed.isEmpty()) {
            // Free room at the end of a sheet is not carried over.
            while (!placed.isEmpty() && placed.last().first->flex > 0 && placed.last().second == 0)
                placed.removeLast();
            // The sheet must be painted before the next begins, since the painter then moves on to
            // the new page. The block is queued again and measured against the new sheet's room.
            flush(false);
            beginSheet(page, ++sheetIndex, &body);
            inner = body.marginsRemoved(page.inset);
            pending.prepend(block);
            continue;
        }
        // Alone and still too tall: drawn smaller, inside the sheet.
        const qreal scale = inner.height() / h;
        m_painter.save();
        m_painter.translate(inner.topLeft());
        m_painter.scale(scale, scale);
        // The width is divided by the scale so that it comes out as the full inner width: a block
        // 800 high in 600 of room is scaled by 0.75, and a width of 500 is laid out as 667.
        block->paint(m_painter, m_ctx, QRectF(0, 0, inner.width() / scale, h));
        m_painter.restore();
        used = inner.height();
        // A new sheet is opened only when blocks remain, so a shrunken last block leaves no empty
        // sheet behind.
        if (!pending.isEmpty()) {
            beginSheet(page, ++sheetIndex, &body);
            inner = body.marginsRemoved(page.inset);
            used = 0;
        }
    }
    flush(true);
}

QByteArray PrintDocument::finish() {
    if (!m_finished) {
        m_finished = true;
        // Without any page the painter was never begun; beginning it here still gives a valid PDF
        // with one blank page.
        if (!m_painter.isActive()) m_painter.begin(m_writer.get());
        m_painter.end();
        // The order matters: ending the painter completes the PDF, then the writer goes, then the
        // buffer is closed, and only then are the bytes it wrote into replaced. The flag keeps a
        // second call from appending the update twice.
        m_writer.reset();
        m_buffer.close();
        m_bytes = withAuthorAndSubject(m_bytes, m_info);
    }
    return QByteArray(m_bytes.constData(), m_bytes.size());
}
