#pragma once

#include "print/printlayout.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <memory>

// One PDF being written: pages of a fixed size and margin, each a background, a body of
// blocks and a footer with the page's number. A body that does not fit one sheet goes on
// over the next ones, so nothing is drawn outside the sheet.
class PrintDocument {
public:
    struct Info {
        QString title;
        QString author;
        QString subject;
        QString creator = QStringLiteral("Pelarvinde");
    };

    // "letter" gives US Letter with 39.6 pt margins, anything else A4 with 14 mm.
    PrintDocument(const QString &paper, const Info &info);
    ~PrintDocument();

    static QPageSize pageSizeOf(const QString &paper);
    static qreal marginOf(const QString &paper);

    QRectF sheet() const { return m_sheet; }
    QRectF content() const { return m_sheet.adjusted(m_margin, m_margin, -m_margin, -m_margin); }
    const printlayout::Ctx &ctx() const { return m_ctx; }
    QPainter &painter() { return m_painter; }
    int pageCount() const { return m_pages; }

    // The footer of a page, given its number counted from 1; the gap above it.
    std::function<printlayout::BlockPtr(int pageNumber)> footer;
    qreal footerGap = 8;

    void addPage(const printlayout::PageSpec &page);
    // Ends the document; its bytes.
    QByteArray finish();

private:
    void beginSheet(const printlayout::PageSpec &page, int sheetIndex, QRectF *body);

    Info m_info;
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    printlayout::Ctx m_ctx;
    QRectF m_sheet;
    qreal m_margin = 0;
    int m_pages = 0;
    bool m_finished = false;
};
