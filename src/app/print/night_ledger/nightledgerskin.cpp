#include "print/night_ledger/nightledgerskin.h"

#include "api/records/apiexception.h"
#include "data/numberformat.h"
#include "l10n/uicopy.h"
#include "print/printassets.h"
#include "print/printdesign.h"
#include "print/printdocument.h"
#include "print/printtexts.h"

#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using namespace printlayout;

namespace {

namespace night {
constexpr qreal mm = 72.0 / 25.4;
const QColor alert(0xE8, 0xA8, 0x38);
const QColor white(0xFF, 0xFF, 0xFF);
} // namespace night

struct NightPalette {
    bool inkSaver = false;
    QColor paper;
    QColor panel;
    QColor bone;
    QColor muted;
    QColor phosphor;

    explicit NightPalette(const PrintOverlayNight &overlay)
        : inkSaver(overlay.paperMode == QLatin1String("ink_saver")) {
        paper = inkSaver ? QColor(0xF4, 0xEF, 0xE6) : QColor(0x12, 0x18, 0x1F);
        panel = inkSaver ? QColor(0xF4, 0xEF, 0xE6) : QColor(0x1C, 0x26, 0x30);
        bone = inkSaver ? QColor(0x0B, 0x1C, 0x2C) : QColor(0xE8, 0xE2, 0xD6);
        muted = inkSaver ? QColor(0x5B, 0x6B, 0x7C) : QColor(0x8A, 0x9A, 0xAB);
        phosphor = overlay.accent == QLatin1String("amber") ? night::alert : QColor(0x2E, 0xE6, 0xC8);
    }
};

struct NightTexts {
    const char *nl;
    const char *en;
    const char *de;
    const char *fr;
    const char *es;
};

const QHash<QString, NightTexts> &nightStringTable() {
    static const QHash<QString, NightTexts> table{
        {"logbook", {"LOGBOEK", "LOGBOOK", "LOGBUCH", "CARNET", "DIARIO"}},
        {"toc", {"Inhoud", "Contents", "Inhalt", "Sommaire", "Índice"}},
        {"stats", {"Statistieken", "Statistics", "Statistik", "Statistiques", "Estadísticas"}},
        {"continued", {"vervolg", "continued", "Fortsetzung", "suite", "sigue"}},
        {"dives", {"duiken", "dives", "Tauchgänge", "plongées", "inmersiones"}},
        {"sites", {"locaties", "sites", "Spots", "sites", "sitios"}},
        // The cover's counts of one.
        {"dive", {"duik", "dive", "Tauchgang", "plongée", "inmersión"}},
        {"site", {"locatie", "site", "Spot", "site", "sitio"}},
        {"party", {"party", "party", "Team", "palanquée", "grupo"}},
        {"notes", {"Notities", "Notes", "Notizen", "Notes", "Notas"}},
        {"seen", {"gezien", "seen", "gesehen", "vu", "visto"}},
        {"index", {"Register", "Index", "Register", "Index", "Índice"}},
        {"empty",
         {"Nog geen duiken in deze selectie.", "No dives in this selection.", "Keine Tauchgänge in dieser Auswahl.",
          "Aucune plongée dans cette sélection.", "No hay inmersiones en esta selección."}},
    };
    return table;
}

QString nightPick(const QString &locale, const char *key) {
    const QString code = printTextLanguage(locale);
    const NightTexts t = nightStringTable().value(QString::fromLatin1(key));
    const char *text = code == QLatin1String("nl")   ? t.nl
                       : code == QLatin1String("de") ? t.de
                       : code == QLatin1String("fr") ? t.fr
                       : code == QLatin1String("es") ? t.es
                                                     : t.en;
    return text ? QString::fromUtf8(text) : QString();
}

QString nightMmss(std::optional<qint64> seconds) {
    if (!seconds) return {};
    const qint64 s = std::max<qint64>(0, *seconds);
    return QString::number(s / 60).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           QString::number(s % 60).rightJustified(2, QLatin1Char('0'));
}

QString nightDate(const QDateTime &at) {
    return at.toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

// A picture the design cannot do without: bytes of no picture fail the document.
QImage requiredPicture(const std::optional<QByteArray> &bytes, int maxSide) {
    if (!bytes) return {};
    QImage image = decodePrintImage(*bytes, maxSide);
    if (image.isNull()) throw ApiException(l10n::t("errPrintCreate"));
    return image;
}

class NightBuilder {
public:
    NightBuilder(const NightLedgerFonts &fonts, const PrintSnapshotView &snapshot, const PrintImageMap &maps,
                 const PrintOverlayNight &overlay, const PrintImageMap &photos)
        : m_fonts(fonts)
        , m_snapshot(snapshot)
        , m_maps(maps)
        , m_overlay(overlay)
        , m_photos(photos)
        , m_pal(overlay) {}

    QString words(const char *key) const { return nightPick(m_snapshot.locale, key); }

    TextStyle label(qreal size) const { return {printFont(m_fonts.regular, QFont::Normal, size, 0.6), m_pal.muted, 0}; }
    TextStyle mono(qreal size, std::optional<QColor> color = std::nullopt) const {
        return {printFont(m_fonts.mono, QFont::Normal, size), color.value_or(m_pal.bone), 0};
    }
    TextStyle bold(qreal size, std::optional<QColor> color = std::nullopt) const {
        return {printFont(m_fonts.bold, QFont::Bold, size), color.value_or(m_pal.bone), 0};
    }
    TextStyle body(qreal size) const { return {printFont(m_fonts.regular, QFont::Normal, size), m_pal.bone, 1.3}; }

    QString paper() const { return m_snapshot.paper == QLatin1String("letter") ? QStringLiteral("letter") : m_overlay.paper; }

    QImage picture(const QByteArray &bytes, int maxSide = 1000) {
        const QString key = QString::number(qHash(bytes)) + QLatin1Char(':') + QString::number(bytes.size()) +
                            QLatin1Char(':') + QString::number(maxSide);
        const auto it = m_images.constFind(key);
        if (it != m_images.constEnd()) return *it;
        const QImage image = decodePrintImage(bytes, maxSide);
        m_images.insert(key, image);
        return image;
    }

    BlockPtr data(const QString &key, const QString &value, bool accent = false) const {
        if (value.isEmpty()) return hspace(0);
        return natural(row({text(key + QStringLiteral("  "), mono(7.5, m_pal.muted)),
                            text(value, mono(11, accent ? night::alert : m_pal.phosphor))},
                           Align::center));
    }

    BlockPtr footer(int pageNumber) const {
        QList<BlockPtr> line;
        if (!m_wordmark.isNull() && m_pal.inkSaver) {
            const QImage mark = m_wordmark;
            line << custom(36 * night::mm, 12 * night::mm, [mark](QPainter &p, const QRectF &r) {
                const QSizeF s = QSizeF(mark.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), mark);
            });
        } else {
            line << natural(text(QStringLiteral("PELARVINDE"), mono(9, m_pal.phosphor)));
        }
        line << hspace(12) << withFlex(text(printLegalFooter(m_snapshot.locale), label(6.5), 2, Qt::AlignRight))
             << hspace(10) << natural(text(QString::number(pageNumber), mono(9)));
        return column({rule(0.4, m_pal.phosphor), vspace(6), row(line, Align::center)});
    }

    PageSpec frame() const {
        PageSpec page;
        const QImage wash = m_pal.inkSaver ? QImage() : m_wash;
        const QColor paperColour = m_pal.paper;
        page.background = [wash, paperColour](QPainter &p, const QRectF &sheet) {
            p.fillRect(sheet, paperColour);
            if (!wash.isNull()) paintCover(p, wash, sheet, 0, 0.34);
        };
        return page;
    }
    PageSpec framed(QList<BlockPtr> items) const {
        PageSpec page = frame();
        page.items = std::move(items);
        return page;
    }
    // A card page: the panel under the body of every sheet, the blocks inside it.
    PageSpec panelPage(QList<BlockPtr> items) const {
        PageSpec page = frame();
        const NightPalette pal = m_pal;
        page.decorate = [pal](QPainter &p, const QRectF &body, int) {
            p.setPen(pal.inkSaver ? QPen(pal.phosphor, 0.6) : QPen(Qt::NoPen));
            p.setBrush(pal.panel);
            p.drawRect(pal.inkSaver ? body.adjusted(0.3, 0.3, -0.3, -0.3) : body);
        };
        page.inset = QMarginsF(10, 10, 10, 10);
        page.items = std::move(items);
        return page;
    }
    BlockPtr panelBox(BlockPtr child, qreal height) const {
        BoxStyle style;
        style.fill = m_pal.panel;
        style.border = m_pal.inkSaver ? m_pal.phosphor : QColor(Qt::transparent);
        style.borderWidth = m_pal.inkSaver ? 0.6 : 0;
        style.padding = QMarginsF(10, 10, 10, 10);
        style.height = height;
        return box(std::move(child), style);
    }

    std::optional<QPair<double, double>> preciseOrigin() const {
        for (const PrintSiteView &site : m_snapshot.sites)
            if (site.coordsPrecise && site.latitude && site.longitude) return qMakePair(*site.latitude, *site.longitude);
        for (const PrintDiveView &dive : m_snapshot.dives)
            if (dive.coordsPrecise && dive.siteLatitude && dive.siteLongitude)
                return qMakePair(*dive.siteLatitude, *dive.siteLongitude);
        return std::nullopt;
    }

    QList<BlockPtr> cover() {
        const QString title = m_overlay.coverTitle.trimmed().isEmpty() ? QStringLiteral("Night Ledger") : m_overlay.coverTitle.trimmed();
        const QString subtitle = m_overlay.coverSubtitle.trimmed().isEmpty() ? words("logbook") : m_overlay.coverSubtitle.trimmed();
        const auto origin = preciseOrigin();
        const bool grid = m_overlay.gridOnCover && origin.has_value();
        QImage hero;
        if (const auto first = printFirstPhoto(m_snapshot, m_photos)) hero = picture(*first, 1600);
        if (hero.isNull()) hero = m_coverHero;
        QStringList counts;
        if (m_snapshot.stats.diveCount > 0)
            counts << QString::number(m_snapshot.stats.diveCount) + QLatin1Char(' ') +
                          words(m_snapshot.stats.diveCount == 1 ? "dive" : "dives");
        if (m_snapshot.stats.siteCount > 0)
            counts << QString::number(m_snapshot.stats.siteCount) + QLatin1Char(' ') +
                          words(m_snapshot.stats.siteCount == 1 ? "site" : "sites");
        QList<BlockPtr> block{text(title, bold(26, night::white)), vspace(4), text(subtitle, mono(9, m_pal.phosphor)), vspace(8),
                              text(m_snapshot.displayName, bold(12, night::white)),
                              text(counts.join(QStringLiteral("   /   ")), mono(9, m_pal.muted))};
        if (grid) {
            // The bundled sans rather than the viewer's Helvetica: a font the file carries.
            block << vspace(6)
                  << text(QStringLiteral("LAT ") + printCoord(origin->first) + QStringLiteral("   LON ") + printCoord(origin->second),
                          {printFont(m_fonts.regular, QFont::Normal, 8), m_pal.phosphor, 0});
        }
        const BlockPtr texts = column(block);
        const BlockPtr brand = text(QStringLiteral("NIGHT LEDGER"), mono(11, m_pal.phosphor));
        const NightPalette pal = m_pal;
        const Ctx ctx = m_ctx;
        const BlockPtr band = custom(-1, 118 * night::mm, [hero, grid, pal, block, texts, brand, ctx](QPainter &p, const QRectF &r) {
            if (hero.isNull()) p.fillRect(r, pal.panel);
            else paintCover(p, hero, QRectF(r.topLeft(), QSizeF(182 * night::mm, 118 * night::mm)).intersected(r));
            const qreal inner = r.width() - 24;
            const QRectF brandBox(QPointF(r.left() + 12, r.top() + 12), brand->measure(ctx, inner));
            const qreal th = texts->measure(ctx, inner).height();
            if (grid) {
                // The lines stop short of every line of text, so that none is read through a line.
                QPainterPath open;
                open.addRect(r);
                QPainterPath words;
                // The lines' rooms overlap: every part of any of them is kept clear.
                words.setFillRule(Qt::WindingFill);
                // Room round each line for the glyphs' own reach above and below it.
                const QMarginsF room(4, 3.5, 4, 3.5);
                words.addRect(brandBox + room);
                qreal top = r.bottom() - 14 - th;
                for (const BlockPtr &line : block) {
                    const QSizeF size = line->measure(ctx, inner);
                    if (size.width() > 0) words.addRect(QRectF(QPointF(r.left() + 12, top), size) + room);
                    top += size.height();
                }
                p.save();
                p.setClipPath(open.subtracted(words));
                p.setPen(QPen(pal.phosphor, 0.35));
                for (int i = 0; i <= 8; ++i) {
                    const qreal x = r.left() + r.width() * i / 8.0;
                    const qreal y = r.top() + r.height() * i / 8.0;
                    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
                    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
                }
                p.restore();
            }
            brand->paint(p, ctx, brandBox);
            texts->paint(p, ctx, QRectF(r.left() + 12, r.bottom() - 14 - th, inner, th));
        });
        return {band, flexSpace()};
    }

    QList<BlockPtr> toc(const QList<PrintDiveView> &dives, int runIndex) const {
        QList<BlockPtr> items{text(words("toc").toUpper(), mono(11, m_pal.phosphor))};
        if (runIndex > 0) items << text(words("continued") + QLatin1Char(' ') + QString::number(runIndex + 1), label(8));
        items << vspace(10) << rule(0.5, m_pal.phosphor) << vspace(8);
        for (const PrintDiveView &dive : dives) {
            const QString number = dive.number ? printDiveNo(dive.number) : QString();
            items << vspace(3)
                  << row({sized(text(number, mono(10, m_pal.phosphor)), 56),
                          withFlex(text(dive.siteName.value_or(QString()).toUpper(), bold(10), 1)),
                          natural(text(nightDate(dive.startedAt), mono(9, m_pal.muted)))},
                         Align::center)
                  << vspace(3);
        }
        items << flexSpace();
        return items;
    }

    QList<BlockPtr> stats() const {
        QMap<int, int> years;
        for (const PrintDiveView &dive : m_snapshot.dives)
            ++years[dive.startedAt.toLocalTime().date().year()];
        int largest = 0;
        for (int count : years)
            largest = std::max(largest, count);
        const PrintStatsView &s = m_snapshot.stats;
        QList<BlockPtr> items{text(words("stats").toUpper(), mono(11, m_pal.phosphor)), vspace(12),
                              flow({data(QStringLiteral("DIVES"), QString::number(s.diveCount)),
                                    data(QStringLiteral("SITES"), QString::number(s.siteCount)),
                                    data(QStringLiteral("MAX"), s.maxDepthM ? printMetres(s.maxDepthM) + QStringLiteral("m")
                                                                            : QStringLiteral("—"))},
                                   16, 8)};
        if (!years.isEmpty()) {
            QList<QPair<int, int>> entries;
            for (auto it = years.cbegin(); it != years.cend(); ++it)
                entries.append({it.key(), it.value()});
            const NightPalette pal = m_pal;
            const QFont yearFont = printFont(m_fonts.mono, QFont::Normal, 7);
            items << vspace(16) << custom(-1, 48 + 4 + 10, [entries, largest, pal, yearFont](QPainter &p, const QRectF &r) {
                const qreal share = r.width() / entries.size();
                const qreal baseline = r.top() + 48;
                for (int i = 0; i < entries.size(); ++i) {
                    const qreal h = 8 + 40 * (double(entries[i].second) / largest);
                    const QRectF bar(r.left() + i * share + 2, baseline - h, share - 4, h);
                    p.fillRect(bar, pal.phosphor);
                    p.setFont(yearFont);
                    p.setPen(pal.muted);
                    p.drawText(QRectF(bar.left(), baseline + 4, bar.width(), 10), Qt::AlignHCenter | Qt::AlignTop,
                               QString::number(entries[i].first));
                }
            });
        }
        items << flexSpace();
        return items;
    }

    QList<BlockPtr> index() const {
        QList<PrintSiteView> sites = m_snapshot.sites;
        std::stable_sort(sites.begin(), sites.end(),
                         [](const PrintSiteView &a, const PrintSiteView &b) { return a.name.toLower() < b.name.toLower(); });
        QList<BlockPtr> items{text(words("index").toUpper(), mono(11, m_pal.phosphor)), vspace(10)};
        for (const PrintSiteView &site : sites) {
            QStringList detail;
            if (site.countryCode) detail << *site.countryCode;
            QStringList numbers;
            for (qint64 n : site.diveNumbers)
                numbers << printDiveNo(n);
            if (!numbers.isEmpty()) detail << numbers.join(QStringLiteral(", "));
            items << vspace(3)
                  << row({withFlex(text(site.name, bold(11))), natural(text(detail.join(QStringLiteral("  ")), mono(9, m_pal.muted)))},
                         Align::center)
                  << vspace(3);
        }
        items << flexSpace();
        return items;
    }

    BlockPtr spark(const PrintDiveView &dive, qreal h) const {
        const NightPalette pal = m_pal;
        return withFlex(custom(-1, h, [dive, pal](QPainter &p, const QRectF &r) {
            if (dive.spark.isEmpty()) return;
            double depthScale = dive.maxDepthM.value_or(0.0);
            for (const auto &point : dive.spark)
                depthScale = std::max(depthScale, point.d);
            if (depthScale <= 0) depthScale = 1;
            const double timeScale = std::max(1.0, dive.durationS ? double(*dive.durationS) : double(dive.spark.last().t));
            QPainterPath path;
            for (int i = 0; i < dive.spark.size(); ++i) {
                // Measured from the box's bottom, y growing upwards.
                const qreal up = r.height() - dive.spark[i].d / depthScale * r.height() * 0.92 - 2;
                const QPointF at(r.left() + dive.spark[i].t / timeScale * r.width(), r.bottom() - up);
                if (i == 0) path.moveTo(at);
                else path.lineTo(at);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(pal.phosphor, 0.8, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(path);
            for (const auto &event : dive.sparkEvents) {
                if (event.type != QLatin1String("deco") && event.type != QLatin1String("ascent_warning")) continue;
                const qreal x = std::clamp(r.left() + event.t / timeScale * r.width(), r.left(), r.right());
                p.setPen(QPen(night::alert, 0.6));
                p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.top()));
            }
        }));
    }

    BlockPtr bleed(const QByteArray &bytes, qreal h, bool square) {
        const QImage img = picture(bytes, 1200);
        const NightPalette pal = m_pal;
        if (img.isNull()) return rule(h, pal.panel);
        return custom(square ? h : -1, h, [img, pal](QPainter &p, const QRectF &r) {
            paintCover(p, img, r);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(pal.phosphor, 0.6));
            p.drawRect(r.adjusted(0.3, 0.3, -0.3, -0.3));
        });
    }
    BlockPtr photo(const QByteArray &bytes, qreal h) {
        const QImage img = picture(bytes, 700);
        if (img.isNull()) return hspace(h);
        const NightPalette pal = m_pal;
        return custom(1.15 * h, h, [img, pal](QPainter &p, const QRectF &r) {
            const qreal inset = 0.6 + 0.8 * night::mm;
            paintCover(p, img, r.adjusted(inset, inset, -inset, -inset));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(pal.phosphor, 0.6));
            p.drawRect(r.adjusted(0.3, 0.3, -0.3, -0.3));
        });
    }

    BlockPtr gasBlock(const PrintDiveView &dive) const {
        QList<BlockPtr> lines;
        const QFont face = printFont(m_fonts.mono, QFont::Normal, 8.5);
        for (const PrintCylinderView &c : dive.cylinders) {
            QStringList parts{QStringLiteral("GAS")};
            if (c.sizeL) parts << printPlainDecimal(*c.sizeL) + QStringLiteral("L");
            if (c.startBar && c.endBar) parts << QStringLiteral("%1->%2 bar").arg(printRound(*c.startBar)).arg(printRound(*c.endBar));
            const QString gas = printGasName(c, QStringLiteral("AIR"));
            if (!gas.isEmpty()) parts << gas;
            if (dive.sacLMin) parts << QStringLiteral("SAC %1 L/min").arg(printRound(*dive.sacLMin));
            lines << text(parts.join(QStringLiteral("  ")), {face, m_pal.bone, 0});
        }
        return column(lines);
    }

    QList<BlockPtr> diveCard(const PrintDiveView &dive, bool compact) {
        const QString locale = m_snapshot.locale;
        QString notes = dive.notes.value_or(QString());
        const int limit = compact ? 400 : 1200;
        if (notes.size() > limit) notes = notes.left(limit) + QStringLiteral("…");
        const QList<QByteArray> photos = printPhotosOf(dive.photos, m_photos);
        const std::optional<QByteArray> map = m_overlay.mapStyle == QLatin1String("off")
                                                  ? std::nullopt
                                                  : printMapFor(dive.siteLatitude, dive.siteLongitude, m_maps, dive.coordsPrecise);
        QStringList label{QStringLiteral("DIVE")};
        if (dive.number) label << QString::number(*dive.number).rightJustified(3, QLatin1Char('0'));
        if (m_snapshot.stats.diveCount > 0) label << QStringLiteral("/ ") + QString::number(m_snapshot.stats.diveCount);

        QList<BlockPtr> items;
        items << row({natural(text(QStringLiteral("NIGHT LEDGER"), mono(8, m_pal.phosphor))), flexSpace(),
                      natural(text(label.join(QLatin1Char(' ')), mono(10, m_pal.phosphor)))},
                     Align::center);
        items << vspace(6)
              << row({natural(text(nightDate(dive.startedAt) + QStringLiteral("  ") + printTime(dive.startedAt), mono(10))), hspace(12),
                      withFlex(text(dive.siteName.value_or(QString()).toUpper(), bold(13)))},
                     Align::center);
        items << vspace(8);
        QList<BlockPtr> pairs{data(QStringLiteral("DEPTH"), dive.maxDepthM ? printMetres(dive.maxDepthM) + QStringLiteral("m") : QString()),
                              data(QStringLiteral("TIME"), nightMmss(dive.durationS))};
        if (dive.meanDepthM) pairs << data(QStringLiteral("MEAN"), printMetres(dive.meanDepthM) + QStringLiteral("m"));
        if (dive.stopTimeS && *dive.stopTimeS > 0) pairs << data(QStringLiteral("STOP"), nightMmss(dive.stopTimeS), true);
        items << flow(pairs, 14, 4) << vspace(8);
        if (!compact && !photos.isEmpty()) items << bleed(photos.first(), 52 * night::mm, false) << vspace(8);
        QList<BlockPtr> profileRow;
        if (!dive.spark.isEmpty()) profileRow << spark(dive, compact ? 32 : 44);
        else profileRow << flexSpace();
        if (map) profileRow << hspace(8) << bleed(*map, compact ? 28 * night::mm : 42 * night::mm, true);
        if (!dive.spark.isEmpty() || map) items << row(profileRow, Align::start);
        items << vspace(8);

        QList<BlockPtr> details;
        if (dive.logLevel != QLatin1String("basic") && !dive.cylinders.isEmpty()) details << gasBlock(dive);
        if (!dive.party.isEmpty()) {
            QStringList names;
            for (const PrintPartyView &member : dive.party)
                names << member.label(locale);
            details << text(words("party").toUpper() + QStringLiteral("  ") + names.join(QStringLiteral(", ")), body(9));
        }
        if (m_overlay.showCoords && dive.coordsPrecise && dive.siteLatitude && dive.siteLongitude)
            details << text(printCoord(*dive.siteLatitude) + QStringLiteral("  ") + printCoord(*dive.siteLongitude), mono(8, m_pal.muted));
        if (m_overlay.includePrice && dive.priceAmount)
            details << text(formatCurrencyAmount(dive.priceCurrency, *dive.priceAmount), body(9));
        if (!notes.isEmpty()) details << text(words("notes") + QStringLiteral(": ") + notes, body(9), compact ? 3 : 6);
        QList<BlockPtr> bottom{withFlex(column(details))};
        if (compact && !photos.isEmpty()) bottom << hspace(8) << photo(photos.first(), 28 * night::mm);
        if (!compact && photos.size() >= 2) bottom << hspace(8) << photo(photos.at(1), 32 * night::mm);
        items << row(bottom, Align::start);
        return items;
    }

    QList<BlockPtr> sitePage(const PrintSiteView &site) {
        QStringList place;
        for (const auto &part : {site.countryCode, site.countryName, site.region})
            if (part && !part->isEmpty()) place << *part;
        QList<BlockPtr> items{text(site.name.toUpper(), bold(18))};
        if (!place.isEmpty()) items << text(place.join(QStringLiteral("  ·  ")), mono(9, m_pal.muted));
        items << vspace(8) << rule(0.5, m_pal.phosphor) << vspace(8);
        const std::optional<QByteArray> map = m_overlay.mapStyle == QLatin1String("off")
                                                  ? std::nullopt
                                                  : printMapFor(site.latitude, site.longitude, m_maps, site.coordsPrecise);
        if (map) items << bleed(*map, 52 * night::mm, false) << vspace(8);
        items << data(QStringLiteral("DIVES"), QString::number(site.ownPrintableDiveCount));
        if (site.depthMaxM) items << data(QStringLiteral("MAX"), printMetres(site.depthMaxM) + QStringLiteral("m"));
        if (!site.diveNumbers.isEmpty()) {
            QStringList numbers;
            for (qint64 n : site.diveNumbers)
                numbers << printDiveNo(n);
            items << text(numbers.join(QStringLiteral("  ")), mono(10, m_pal.phosphor));
        }
        if (m_overlay.showCoords && site.coordsPrecise && site.latitude && site.longitude)
            items << text(QStringLiteral("LAT ") + printCoord(*site.latitude) + QStringLiteral("  LON ") + printCoord(*site.longitude),
                          mono(8, m_pal.phosphor));
        const QList<QByteArray> photos = printPhotosOf(site.photos, m_photos).mid(0, 4);
        if (!photos.isEmpty()) {
            // Four photos at 32 mm fit; smaller when the width asks for it.
            const qreal width = m_doc->content().width() - 20;
            const qreal h = std::min(32 * night::mm, (width - 6 * photos.size()) / (1.15 * photos.size()));
            QList<BlockPtr> line;
            for (const QByteArray &bytes : photos)
                line << photo(bytes, h) << hspace(6);
            items << vspace(8) << row(line, Align::center);
        }
        if (!site.loggedLife.isEmpty()) {
            QStringList names;
            for (const PrintSightingView &s : site.loggedLife)
                names << s.label(m_snapshot.locale);
            items << vspace(8) << text(words("seen").toUpper(), mono(8, m_pal.muted)) << text(names.join(QStringLiteral(", ")), body(10));
        }
        return items;
    }

    QByteArray build(const std::optional<QByteArray> &wordmark, const std::optional<QByteArray> &coverHero,
                     const std::optional<QByteArray> &pageWash) {
        m_wordmark = requiredPicture(wordmark, 800);
        m_coverHero = requiredPicture(coverHero, 1600);
        m_wash = requiredPicture(pageWash, 1240);
        PrintDocument::Info info;
        info.title = printDocumentTitle(m_overlay.coverTitle, QStringLiteral("Night Ledger"), m_snapshot);
        info.author = m_snapshot.displayName;
        info.subject = QStringLiteral("Pelarvinde dive logbook");
        PrintDocument doc(paper(), info);
        m_doc = &doc;
        m_ctx = doc.ctx();
        doc.footer = [this](int n) { return footer(n); };
        doc.addPage(framed(cover()));
        const QList<PrintDiveView> &dives = m_snapshot.dives;
        if (dives.isEmpty() && m_snapshot.sites.isEmpty()) {
            doc.addPage(framed({text(words("empty"), body(13)), flexSpace()}));
            return doc.finish();
        }
        if (m_overlay.showToc && !dives.isEmpty())
            for (int start = 0, run = 0; start < dives.size(); start += 28, ++run)
                doc.addPage(framed(toc(dives.mid(start, 28), run)));
        if (!dives.isEmpty()) doc.addPage(framed(stats()));
        if (m_overlay.density == QLatin1String("compact")) {
            const qreal width = doc.content().width();
            const qreal bodyH = doc.content().height() - footer(1)->measure(doc.ctx(), width).height() - doc.footerGap;
            const qreal half = (bodyH - 16.4) / 2;
            for (const QList<int> &pair : printCompactPairs(dives)) {
                if (pair.size() == 2) {
                    const BlockPtr a = panelBox(column(diveCard(dives[pair[0]], true)), -1);
                    const BlockPtr b = panelBox(column(diveCard(dives[pair[1]], true)), -1);
                    if (a->measure(doc.ctx(), width).height() <= half && b->measure(doc.ctx(), width).height() <= half) {
                        doc.addPage(framed({panelBox(column(diveCard(dives[pair[0]], true)), half), vspace(8),
                                            rule(0.4, m_pal.phosphor), vspace(8),
                                            panelBox(column(diveCard(dives[pair[1]], true)), half)}));
                        continue;
                    }
                    doc.addPage(panelPage(diveCard(dives[pair[0]], true)));
                    doc.addPage(panelPage(diveCard(dives[pair[1]], true)));
                    continue;
                }
                doc.addPage(panelPage(diveCard(dives[pair[0]], true)));
            }
        } else {
            for (const PrintDiveView &dive : dives)
                doc.addPage(panelPage(diveCard(dive, false)));
        }
        for (const PrintSiteView &site : m_snapshot.sites)
            doc.addPage(panelPage(sitePage(site)));
        if (!m_snapshot.sites.isEmpty()) doc.addPage(framed(index()));
        m_doc = nullptr;
        return doc.finish();
    }

private:
    const NightLedgerFonts &m_fonts;
    const PrintSnapshotView &m_snapshot;
    const PrintImageMap &m_maps;
    const PrintOverlayNight &m_overlay;
    const PrintImageMap &m_photos;
    NightPalette m_pal;
    QHash<QString, QImage> m_images;
    QImage m_wordmark;
    QImage m_coverHero;
    QImage m_wash;
    PrintDocument *m_doc = nullptr;
    Ctx m_ctx;
};

} // namespace

NightLedgerFonts NightLedgerFonts::load() {
    const QStringList families = loadPrintFonts({QStringLiteral("assets/print/night_ledger/IBMPlexSans-Regular.ttf"),
                                                 QStringLiteral("assets/print/night_ledger/IBMPlexSans-Bold.ttf"),
                                                 QStringLiteral("assets/print/night_ledger/IBMPlexMono-Regular.ttf")});
    return {families[0], families[1], families[2]};
}

NightLedgerSkin::NightLedgerSkin(NightLedgerFonts fonts, std::optional<QByteArray> wordmark,
                                 std::optional<QByteArray> coverHero, std::optional<QByteArray> pageWash)
    : m_fonts(std::move(fonts))
    , m_wordmark(std::move(wordmark))
    , m_coverHero(std::move(coverHero))
    , m_pageWash(std::move(pageWash)) {}

QByteArray NightLedgerSkin::build(const PrintSnapshotView &snapshot, const PrintImageMap &maps,
                                  const PrintOverlayNight &overlay, const PrintImageMap &photos) const {
    NightBuilder builder(m_fonts, snapshot, maps, overlay, photos);
    return builder.build(m_wordmark, m_coverHero, m_pageWash);
}
