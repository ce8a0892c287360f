/*
 * Lays out the reef design's PDF: cover, contents, summary, dives, sites and register.
 * ReefFolioSkin holds the loaded assets, and its build makes a ReefBuilder for one document. That
 * builder decodes the shared pictures, opens the PrintDocument and adds the pages in reading
 * order; the page methods return lists of blocks put together from small helpers, and frame gives
 * each page its background. The builder only refers to the snapshot, overlay, pictures and fonts,
 * so they must outlive the build, and the document pointer must be set before a site page is made.
 */
#include "print/reef_folio/reeffolioskin.h"

#include "data/numberformat.h"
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

namespace reef {
const QColor paper(0xF4, 0xEF, 0xE6);
const QColor ink(0x0B, 0x1C, 0x2C);
const QColor muted(0x5B, 0x6B, 0x7C);
const QColor hairline(0xD5, 0xD0, 0xC6);
const QColor tile(0xE7, 0xE0, 0xD4);
const QColor teal(0x14, 0xB8, 0xA6);
const QColor sandGold(0xC9, 0xA2, 0x27);
const QColor amber(0xE8, 0xA8, 0x38);
const QColor white(0xFF, 0xFF, 0xFF);

// Points in a millimetre, at 72 points and 25.4 mm to the inch: 92 * mm is about 260.8 points.
constexpr qreal mm = 72.0 / 25.4;
} // namespace reef

struct ReefTexts {
    const char *nl;
    const char *en;
    const char *de;
    const char *fr;
    const char *es;
};

// Built once, on first use, and shared by all documents. The keys are the literals passed to pick,
// so renaming one here means changing its callers too.
const QHash<QString, ReefTexts> &reefStringTable() {
    static const QHash<QString, ReefTexts> table{
        {"logbook", {"LOGBOEK", "LOGBOOK", "LOGBUCH", "CARNET", "DIARIO"}},
        {"toc", {"Inhoud", "Contents", "Inhalt", "Sommaire", "Índice"}},
        {"continued", {"vervolg", "continued", "Fortsetzung", "suite", "sigue"}},
        {"stats", {"Overzicht", "Summary", "Übersicht", "Aperçu", "Resumen"}},
        {"dives", {"duiken", "dives", "Tauchgänge", "plongées", "inmersiones"}},
        {"sites", {"locaties", "sites", "Spots", "sites", "sitios"}},
        // The cover's counts of one.
        {"dive", {"duik", "dive", "Tauchgang", "plongée", "inmersión"}},
        {"site", {"locatie", "site", "Spot", "site", "sitio"}},
        {"countries", {"landen", "countries", "Länder", "pays", "países"}},
        {"time", {"onder water", "underwater", "unter Wasser", "sous l’eau", "bajo el agua"}},
        {"maxDepth", {"max. diepte", "max depth", "max. Tiefe", "prof. max", "prof. máx."}},
        {"mean", {"gem", "avg", "Ø", "moy", "med"}},
        {"stop", {"stop", "stop", "Stopp", "palier", "parada"}},
        {"water", {"water", "water", "Wasser", "eau", "agua"}},
        {"air", {"lucht", "air", "Luft", "air", "aire"}},
        {"viz", {"zicht", "viz", "Sicht", "visib.", "visib."}},
        {"current", {"stroming", "current", "Strömung", "courant", "corriente"}},
        {"buddy", {"buddy", "buddy", "Buddy", "binôme", "buddy"}},
        {"school", {"school", "operator", "Basis", "club", "centro"}},
        {"tank", {"tank", "tank", "Flasche", "bloc", "botella"}},
        {"seen", {"gezien", "seen", "gesehen", "vu", "visto"}},
        {"notes", {"Notities", "Notes", "Notizen", "Notes", "Notas"}},
        {"index", {"Register", "Index", "Register", "Index", "Índice"}},
        {"empty",
         {"Nog geen duiken in deze selectie.", "No dives in this selection.", "Keine Tauchgänge in dieser Auswahl.",
          "Aucune plongée dans cette sélection.", "No hay inmersiones en esta selección."}},
    };
    return table;
}

class ReefStrings {
public:
    explicit ReefStrings(const QString &locale)
        : m_code(printTextLanguage(locale)) {}
    QString pick(const char *key) const {
        // An unknown key gives a ReefTexts of null pointers, which the last line turns into an
        // empty text; a mistyped key therefore prints nothing rather than failing.
        const ReefTexts t = reefStringTable().value(QString::fromLatin1(key));
        const char *text = m_code == QLatin1String("nl")   ? t.nl
                           : m_code == QLatin1String("de") ? t.de
                           : m_code == QLatin1String("fr") ? t.fr
                           : m_code == QLatin1String("es") ? t.es
                                                           : t.en;
        return text ? QString::fromUtf8(text) : QString();
    }

private:
    QString m_code;
};

QString reefMins(std::optional<qint64> seconds) {
    // The empty text makes metric leave the figure out.
    if (!seconds) return {};
    // Rounded to the nearest minute: 2730 seconds are 45.5 minutes and print as "46 min".
    return QString::number(printRound(double(*seconds) / 60.0)) + QStringLiteral(" min");
}

QString reefSi(qint64 seconds) {
    // Cut down to whole minutes, not rounded as in reefMins: 3599 seconds give "59 min", and 3900
    // give "1h05".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours < 1) return QString::number(minutes) + QStringLiteral(" min");
    return QString::number(hours) + QStringLiteral("h") + QString::number(minutes).rightJustified(2, QLatin1Char('0'));
}

QString reefTemp(std::optional<double> celsius) {
    if (!celsius) return {};
    // Halves round away from zero: 12.5 gives "13°C" and -0.5 gives "-1°C".
    return QString::number(printRound(*celsius)) + QStringLiteral("°C");
}

QString cutNotes(const QString &notes, int limit) {
    if (notes.size() <= limit) return notes;
    // The ellipsis comes on top of the limit, so a text cut at 400 is 401 characters long.
    return notes.left(limit) + QStringLiteral("…");
}

// Serves a single document: the strings, the decoded pictures and the document pointer all belong
// to the one snapshot it was made with.
class ReefBuilder {
public:
    ReefBuilder(const ReefFolioFonts &fonts, const PrintSnapshotView &snapshot, const PrintImageMap &maps,
                const PrintOverlayReef &overlay, const PrintImageMap &photos)
        : m_fonts(fonts)
        , m_snapshot(snapshot)
        , m_maps(maps)
        , m_overlay(overlay)
        , m_photos(photos)
        , m_strings(snapshot.locale) {}

    // ---- text styles
    TextStyle display(qreal size, QColor color = reef::ink) const {
        return {printFont(m_fonts.display, QFont::DemiBold, size), color, 0};
    }
    TextStyle semi(qreal size, QColor color = reef::ink) const {
        return {printFont(m_fonts.semibold, QFont::DemiBold, size), color, 0};
    }
    TextStyle body(qreal size, QColor color = reef::ink) const {
        return {printFont(m_fonts.body, QFont::Normal, size), color, 1.4};
    }
    TextStyle label(qreal size, QColor color = reef::muted) const {
        return {printFont(m_fonts.body, QFont::Normal, size, 0.4), color, 0};
    }

    // Any accent other than "sand_gold" gives teal. Only the cover asks for it; the later pages
    // use teal directly.
    QColor coverAccent() const { return m_overlay.accent == QLatin1String("sand_gold") ? reef::sandGold : reef::teal; }
    // A snapshot that says "letter" wins over the overlay; in every other case the overlay's paper
    // counts.
    QString paper() const { return m_snapshot.paper == QLatin1String("letter") ? QStringLiteral("letter") : m_overlay.paper; }

    // Decodes a picture once for each size limit. The limit is part of the key, so the same photo
    // on the cover at 1600 and in a row at 700 makes two entries, and neither is taken for the
    // other.
    QImage picture(const QByteArray &bytes, int maxSide = 1200) {
        const QString key = QString::number(qHash(bytes)) + QLatin1Char(':') + QString::number(bytes.size()) +
                            QLatin1Char(':') + QString::number(maxSide);
        const auto it = m_images.constFind(key);
        if (it != m_images.constEnd()) return *it;
        const QImage image = decodePrintImage(bytes, maxSide);
        // A null image is stored too, so bytes that cannot be decoded are not tried again for each
        // place they appear.
        m_images.insert(key, image);
        return image;
    }

    // ---- shared blocks
    BlockPtr kvRow(const QList<QPair<QString, QString>> &pairs) const {
        // An empty list gives a block of no height, so callers can add the row without asking
        // whether there is anything to show.
        if (pairs.isEmpty()) return vspace(0);
        QList<BlockPtr> items;
        for (const auto &[key, value] : pairs)
            items << natural(row({text(key.toUpper() + QStringLiteral("  "), label(7.5)), text(value, body(9.5))},
                                 Align::center));
        return flow(items, 16, 4);
    }
    BlockPtr metric(const QString &value, const QString &unit) const {
        // Without this, a dive with no recorded depth would show a lone "m".
        if (value.isEmpty()) return hspace(0);
        QList<BlockPtr> parts{text(value, semi(14))};
        if (!unit.isEmpty()) parts << hspace(4) << text(unit, label(7.5));
        // The gap to the next figure is part of the metric, so a figure that is left out leaves no
        // gap either.
        parts << hspace(16);
        return natural(row(parts, Align::center));
    }
    BlockPtr pill(const QString &value) const {
        BoxStyle style;
        style.fill = reef::teal;
        style.radius = 8;
        style.padding = QMarginsF(8, 3, 8, 3);
        return natural(box(natural(text(value, label(7.5, reef::white))), style));
    }
    BlockPtr stars(std::optional<qint64> rating) const {
        // No rating counts as 0 and shows five pale dots; values outside 0 to 5 are pulled to the
        // nearer end.
        const qint64 r = std::clamp<qint64>(rating.value_or(0), 0, 5);
        return custom(40, 6, [r](QPainter &p, const QRectF &rect) {
            p.setPen(Qt::NoPen);
            for (int i = 1; i <= 5; ++i) {
                p.setBrush(i <= r ? reef::teal : reef::hairline);
                // Dots 6 wide stand 8 apart from an offset of 2: the fifth starts at 34 and ends
                // at 40, the width of the block.
                p.drawEllipse(QRectF(rect.left() + 2 + (i - 1) * 8, rect.top(), 6, 6));
            }
        });
    }
    BlockPtr photo(const QByteArray &bytes, qreal h) {
        const QImage img = picture(bytes, 700);
        // A photo that gives no image still takes up space, so the row keeps a gap in its place.
        if (img.isNull()) return hspace(h);
        const qreal inset = 1.2 * reef::mm;
        // The width is 1.2 times the height, a ratio sitePage repeats when it fits photos to the
        // row; change both together. The image is captured by value because painting happens after
        // this method has returned.
        return custom(1.2 * h, h, [img, inset](QPainter &p, const QRectF &r) {
            p.setPen(Qt::NoPen);
            p.setBrush(reef::tile);
            p.drawRoundedRect(r, 2 * reef::mm, 2 * reef::mm);
            // The picture is drawn smaller than the tile by the inset on each side, which leaves
            // the tile visible as a frame.
            paintCover(p, img, r.adjusted(inset, inset, -inset, -inset), 2 * reef::mm);
        });
    }
    BlockPtr bleedPhoto(const QByteArray &bytes, qreal h) {
        const QImage img = picture(bytes, 1400);
        return image(img, -1, h, 2.4 * reef::mm, 1, reef::tile);
    }
    BlockPtr mapThumb(const QByteArray &bytes, qreal h) {
        const QImage img = picture(bytes, 640);
        if (img.isNull()) return hspace(h);
        return image(img, 1.15 * h, h, 2 * reef::mm);
    }

    // Called by the document with a page number, and once by build just to measure it. The compact
    // halves are worked out from that one height, so the height should not depend on the number.
    BlockPtr footer(int pageNumber) {
        QList<BlockPtr> line;
        if (m_wordmark.isNull()) line << natural(text(QStringLiteral("Pelarvinde"), semi(9)));
        else {
            // A copy for the closure, which then needs nothing from the builder; QImage shares its
            // pixels, so the copy is cheap.
            const QImage mark = m_wordmark;
            line << custom(102.05, 34.02, [mark](QPainter &p, const QRectF &r) {
                // Fits the mark into the box without distortion and centres it: an 800 by 200
                // picture becomes about 102 by 25.5, with some 4 points free above and below.
                const QSizeF s = QSizeF(mark.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), mark);
            });
        }
        // The legal line takes the width left between the mark and the page number, which both
        // keep their own.
        line << hspace(12) << withFlex(text(printLegalFooter(m_snapshot.locale), label(6.5), 2, Qt::AlignRight))
             << hspace(10) << natural(text(QString::number(pageNumber), semi(9)));
        return column({rule(0.4, reef::hairline), vspace(6), row(line, Align::center)});
    }

    // ---- pages
    QList<BlockPtr> cover() {
        // A title or subtitle of nothing but spaces counts as none and gets the default.
        const QString title = m_overlay.coverTitle.trimmed().isEmpty() ? QStringLiteral("Reef Folio") : m_overlay.coverTitle.trimmed();
        const QString subtitle = m_overlay.coverSubtitle.trimmed().isEmpty() ? m_strings.pick("logbook") : m_overlay.coverSubtitle.trimmed();
        const qreal heroH = 92 * reef::mm;
        BlockPtr hero;
        // The hero is the first photo found for the snapshot, else the design's own picture, else
        // a plain block of the accent colour.
        if (const auto first = printFirstPhoto(m_snapshot, m_photos)) {
            hero = image(picture(*first, 1600), -1, heroH, 0, 1, reef::teal);
        } else if (m_coverHero) {
            hero = image(picture(*m_coverHero, 1600), -1, heroH, 0, 1, reef::teal);
        } else {
            // A rule as high as the picture would be, so the card and what follows keep their
            // places.
            hero = rule(heroH, coverAccent());
        }
        BoxStyle band;
        band.fill = reef::ink;
        band.padding = QMarginsF(12, 8, 12, 8);
        const BlockPtr caption = box(column({text(QStringLiteral("REEF FOLIO"), label(8, reef::teal)), vspace(2),
                                             text(title, display(22, reef::white)), vspace(1),
                                             text(subtitle, label(9, reef::tile))}),
                                     band);
        const BlockPtr heroCard = std::make_shared<RoundedCard>(column({hero, caption}), 2.2 * reef::mm, m_fonts);

        QStringList summary;
        // Counts of zero are left out, and a count of one takes the singular: 12 dives at 1 site
        // down to 31 m give "12 dives  ·  1 site  ·  31 m".
        if (m_snapshot.stats.diveCount > 0)
            summary << QString::number(m_snapshot.stats.diveCount) + QLatin1Char(' ') +
                           m_strings.pick(m_snapshot.stats.diveCount == 1 ? "dive" : "dives");
        if (m_snapshot.stats.siteCount > 0)
            summary << QString::number(m_snapshot.stats.siteCount) + QLatin1Char(' ') +
                           m_strings.pick(m_snapshot.stats.siteCount == 1 ? "site" : "sites");
        if (m_snapshot.stats.maxDepthM) summary << printMetres(m_snapshot.stats.maxDepthM) + QStringLiteral(" m");

        BlockPtr mark;
        if (m_wordmark.isNull()) mark = natural(text(QStringLiteral("Pelarvinde"), display(14, coverAccent())));
        else {
            const QImage img = m_wordmark;
            mark = custom(136.06, 39.69, [img](QPainter &p, const QRectF &r) {
                const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), img);
            });
        }
        // The flexible space before the mark takes up the free height and so pushes the mark to
        // the foot of the page.
        return {heroCard, vspace(16), rule(3, coverAccent(), 42), vspace(12),
                text(m_snapshot.displayName, display(20)), vspace(4),
                text(summary.join(QStringLiteral("  ·  ")), body(11, reef::muted)), flexSpace(), mark};
    }

    QList<BlockPtr> toc(const QList<PrintDiveView> &dives, int pageIndex) const {
        QList<BlockPtr> items{text(m_strings.pick("toc"), display(22))};
        // The index counts from zero and the printed number from one: the second contents page has
        // index 1 and reads "continued 2".
        if (pageIndex >= 1)
            items << text(m_strings.pick("continued") + QLatin1Char(' ') + QString::number(pageIndex + 1), label(8));
        items << vspace(12) << rule(0.6, reef::teal) << vspace(10);
        for (const PrintDiveView &dive : dives) {
            const TextStyle semi10{printFont(m_fonts.semibold, QFont::DemiBold, 10), reef::ink, 0};
            items << vspace(3.2)
                  << row({sized(text(printDiveNo(dive.number), semi10), 48),
                          withFlex(text(dive.siteName.value_or(QString()).toUpper(), semi10, 1)), hspace(8),
                          natural(text(printShortDate(dive.startedAt), body(9, reef::muted)))},
                         Align::center)
                  << vspace(3.2) << rule(0.3, reef::hairline);
        }
        items << flexSpace();
        return items;
    }

    BlockPtr statTile(const QString &key, const QString &value) const {
        BoxStyle style;
        style.fill = reef::tile;
        style.radius = 4;
        style.padding = QMarginsF(12, 12, 12, 12);
        // Each tile is flexible, so those in a row share its width.
        return withFlex(box(column({text(key.toUpper(), label(7.5)), vspace(4), text(value, display(18))}), style));
    }

    BlockPtr bars(const QList<QPair<QString, int>> &entries, const QColor &color) const {
        // The highest count sets the scale for all bars of the chart.
        int largest = 0;
        for (const auto &e : entries)
            largest = std::max(largest, e.second);
        const QFont labelFont = printFont(m_fonts.body, QFont::Normal, 7, 0.4);
        // The height is made of 56 for the bars, 4 for the gap and 12 for the labels; the baseline
        // and the label box below use the same numbers. Entries, colour and font are captured by
        // value, as painting comes later.
        return custom(-1, 56 + 4 + 12, [entries, largest, color, labelFont](QPainter &p, const QRectF &r) {
            // The lower bound of 1 keeps the division defined for an empty list.
            const qreal share = r.width() / std::max<qsizetype>(1, entries.size());
            const qreal baseline = r.top() + 56;
            for (int i = 0; i < entries.size(); ++i) {
                // Bars run from just over 8 up to 56, so a small count stays visible: with a
                // largest count of 12, a count of 3 gives 3 / 12 * 48 + 8 = 20. The cast to double
                // keeps the quotient from being cut to 0.
                const qreal h = largest == 0 ? 4 : double(entries[i].second) / largest * 48 + 8;
                // Two points are kept free on each side, so neighbouring bars stand 4 apart.
                const QRectF bar(r.left() + i * share + 2, baseline - h, share - 4, h);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRoundedRect(bar, 2, 2);
                p.setFont(labelFont);
                p.setPen(reef::muted);
                p.drawText(QRectF(bar.left(), baseline + 4, bar.width(), 12), Qt::AlignHCenter | Qt::AlignTop,
                           entries[i].first);
            }
        });
    }

    QList<BlockPtr> stats() const {
        QList<BlockPtr> items{text(m_strings.pick("stats"), display(22)), vspace(16)};
        const PrintStatsView &s = m_snapshot.stats;
        items << row({statTile(m_strings.pick("dives"), QString::number(s.diveCount)), hspace(10),
                      statTile(m_strings.pick("sites"), QString::number(s.siteCount)), hspace(10),
                      statTile(m_strings.pick("countries"), QString::number(s.countryCount))});
        items << vspace(10)
              << row({statTile(m_strings.pick("time"), printHours(s.totalDurationS)), hspace(10),
                      statTile(m_strings.pick("maxDepth"), s.maxDepthM ? printMetres(s.maxDepthM) : QStringLiteral("—"))});
        // The map sorts by year, so the bars run from the oldest to the newest; a year without
        // dives gets no bar.
        QMap<int, int> years;
        for (const PrintDiveView &dive : m_snapshot.dives)
            ++years[dive.startedAt.toLocalTime().date().year()];
        QList<QPair<QString, int>> yearBars;
        for (auto it = years.cbegin(); it != years.cend(); ++it)
            yearBars.append({QString::number(it.key()), it.value()});
        if (!yearBars.isEmpty())
            items << vspace(18) << text(m_strings.pick("dives"), semi(11)) << vspace(8) << bars(yearBars, reef::teal);
        // Six bands of ten metres and a last one for 60 m and more. A depth of 18.5 m falls in
        // band 1, "10–20", and exactly 20 m in band 2; the clamp keeps both ends inside the array.
        int bands[7] = {0, 0, 0, 0, 0, 0, 0};
        for (const PrintDiveView &dive : m_snapshot.dives)
            if (dive.maxDepthM) bands[std::clamp(int(std::floor(*dive.maxDepthM / 10.0)), 0, 6)]++;
        QList<QPair<QString, int>> depthBars;
        // Bands without dives are left out, so neighbouring bars need not be neighbouring depths.
        for (int i = 0; i < 6; ++i)
            if (bands[i] > 0) depthBars.append({QStringLiteral("%1–%2").arg(i * 10).arg(i * 10 + 10), bands[i]});
        if (bands[6] > 0) depthBars.append({QStringLiteral("60+"), bands[6]});
        if (!depthBars.isEmpty())
            items << vspace(16) << text(m_strings.pick("maxDepth"), semi(11)) << vspace(8) << bars(depthBars, reef::ink);
        items << flexSpace();
        return items;
    }

    QList<BlockPtr> index() const {
        QList<BlockPtr> items{text(m_strings.pick("index"), display(22)), vspace(12)};
        // A copy, because the site pages follow the snapshot's own order and sorting must not
        // disturb it.
        QList<PrintSiteView> sites = m_snapshot.sites;
        // Names are compared without regard to case, and sites of the same name keep their
        // snapshot order. The comparison goes by character code and not by language, so a name
        // starting with "É" comes after those with "Z".
        std::stable_sort(sites.begin(), sites.end(), [](const PrintSiteView &a, const PrintSiteView &b) {
            return a.name.toLower() < b.name.toLower();
        });
        for (const PrintSiteView &site : sites) {
            QStringList detail;
            if (site.countryCode) detail << *site.countryCode;
            QStringList numbers;
            for (qint64 n : site.diveNumbers)
                numbers << printDiveNo(n);
            if (!numbers.isEmpty()) detail << numbers.join(QStringLiteral(", "));
            items << vspace(3)
                  << row({withFlex(text(site.name, {printFont(m_fonts.semibold, QFont::DemiBold, 11), reef::ink, 0})),
                          natural(text(detail.join(QStringLiteral("  ")), body(9, reef::muted)))},
                         Align::center)
                  << vspace(3);
        }
        items << flexSpace();
        return items;
    }

    BlockPtr spark(const PrintDiveView &dive, qreal h) const {
        // The dive is captured by value, since the profile is painted after this method has
        // returned.
        return withFlex(custom(-1, h, [dive](QPainter &p, const QRectF &r) {
            if (dive.spark.isEmpty()) return;
            // The scale is the larger of the recorded maximum and the deepest point, so a sample
            // below the recorded maximum does not push the line out at the bottom.
            double depthScale = dive.maxDepthM.value_or(0.0);
            for (const auto &point : dive.spark)
                depthScale = std::max(depthScale, point.d);
            // A profile that is 0 throughout would otherwise divide by zero.
            if (depthScale <= 0) depthScale = 1;
            // The recorded duration sets the width, else the time of the last point; the lower
            // bound of 1 again protects the division.
            double timeScale = dive.durationS ? double(*dive.durationS) : double(dive.spark.last().t);
            timeScale = std::max(timeScale, 1.0);
            QPainterPath path;
            for (int i = 0; i < dive.spark.size(); ++i) {
                // Depth grows downwards and the deepest point lies at 92 percent of the height
                // plus 2: at 15 m of 30 m in a height of 100, the offset is 0.5 * 92 + 2 = 48.
                const QPointF at(r.left() + dive.spark[i].t / timeScale * r.width(),
                                 r.top() + dive.spark[i].d / depthScale * 0.92 * r.height() + 2);
                if (i == 0) path.moveTo(at);
                else path.lineTo(at);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(reef::teal, 1.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
            for (const auto &event : dive.sparkEvents) {
                const bool deco = event.type == QLatin1String("deco");
                // Only these two event types are marked; others in the snapshot are passed over.
                if (!deco && event.type != QLatin1String("ascent_warning")) continue;
                // An event timed before the start or after the end is drawn at the nearer edge
                // instead of outside the profile.
                const qreal x = std::clamp(r.left() + event.t / timeScale * r.width(), r.left(), r.right());
                p.setPen(QPen(deco ? reef::teal : reef::amber, 0.4));
                p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            }
        }));
    }

    BlockPtr tanks(const PrintDiveView &dive) const {
        const auto pressures = [](const PrintCylinderView &c) -> QString {
            // Both pressures are needed; with one alone the pair is left out.
            if (!c.startBar || !c.endBar) return {};
            return QStringLiteral("%1->%2 bar").arg(printRound(*c.startBar)).arg(printRound(*c.endBar));
        };
        const QString sac = dive.sacLMin ? QStringLiteral("SAC %1 L/min").arg(printRound(*dive.sacLMin)) : QString();
        // Empty parts are dropped before joining, so a missing size or pressure leaves no double
        // gap.
        const auto joined = [](const QStringList &parts) {
            QStringList kept;
            for (const QString &part : parts)
                if (!part.isEmpty()) kept << part;
            return kept.join(QStringLiteral("  "));
        };
        // A single cylinder needs no number and takes the SAC value at the end of its line. With
        // several, each line is numbered and the SAC value gets a line of its own.
        if (dive.cylinders.size() == 1) {
            const PrintCylinderView &c = dive.cylinders.first();
            return text(joined({m_strings.pick("tank"), c.sizeL ? formatInputNumber(*c.sizeL) + QStringLiteral(" L") : QString(),
                                pressures(c), printGasName(c, QStringLiteral("lucht")), sac}),
                        body(9));
        }
        QList<BlockPtr> lines;
        // The position counts from zero, so position 0 prints as 1. Sizes here go through
        // printPlainDecimal, and 12 reads "12.0 L".
        for (const PrintCylinderView &c : dive.cylinders)
            lines << text(joined({m_strings.pick("tank") + QLatin1Char(' ') + QString::number(c.position + 1),
                                  c.sizeL ? printPlainDecimal(*c.sizeL) + QStringLiteral(" L") : QString(), pressures(c),
                                  printGasName(c, QStringLiteral("lucht"))}),
                          body(8.5));
        if (!sac.isEmpty()) lines << text(sac, body(9));
        return column(lines);
    }

    // Gives the blocks of one dive for both densities. The compact form leaves out the large
    // photo, lowers the profile row and cuts the notes earlier; divePage and compactCard put the
    // teal bar beside the result.
    QList<BlockPtr> diveCard(const PrintDiveView &dive, bool compact) {
        const QString locale = m_snapshot.locale;
        const QList<QByteArray> photos = printPhotosOf(dive.photos, m_photos);
        // With maps switched off no picture is looked up, and the row below is built as if the
        // dive had none.
        const std::optional<QByteArray> map = m_overlay.mapStyle == QLatin1String("off")
                                                  ? std::nullopt
                                                  : printMapFor(dive.siteLatitude, dive.siteLongitude, m_maps, dive.coordsPrecise);
        QList<BlockPtr> items;
        items << row({natural(text(printDiveNo(dive.number), display(20))), flexSpace(),
                      natural(text(printShortDate(dive.startedAt) + QStringLiteral("  ·  ") + printTime(dive.startedAt),
                                   body(10, reef::muted))),
                      hspace(8), stars(dive.rating)});
        items << vspace(2);
        QStringList place;
        // Absent and empty parts are both left out, so no stray comma is printed.
        if (dive.siteRegion && !dive.siteRegion->isEmpty()) place << *dive.siteRegion;
        if (dive.siteCountryCode && !dive.siteCountryCode->isEmpty()) place << *dive.siteCountryCode;
        QList<BlockPtr> siteRow{withFlex(text(dive.siteName.value_or(QString()).toUpper(), display(22)))};
        if (!place.isEmpty()) siteRow << natural(text(place.join(QStringLiteral(", ")), body(9, reef::muted)));
        items << row(siteRow, Align::center);
        items << vspace(6) << rule(0.6, reef::teal) << vspace(8);
        // The first photo is shown large here, in the full layout only.
        if (!compact && !photos.isEmpty()) items << bleedPhoto(photos.first(), 62 * reef::mm) << vspace(8);

        QList<BlockPtr> figures{metric(printMetres(dive.maxDepthM), QStringLiteral("m")), metric(reefMins(dive.durationS), QString())};
        if (dive.meanDepthM) figures << metric(printMetres(dive.meanDepthM), m_strings.pick("mean"));
        if (dive.surfaceIntervalS) figures << metric(reefSi(*dive.surfaceIntervalS), QStringLiteral("SI"));
        // A stop of 0 seconds is no stop and gets no pill; 180 seconds read "3 min" after the
        // word.
        if (dive.stopTimeS && *dive.stopTimeS > 0)
            figures << hspace(8) << pill(m_strings.pick("stop") + QLatin1Char(' ') + reefMins(dive.stopTimeS));
        items << row(figures, Align::center);

        items << vspace(8);
        QList<BlockPtr> profileRow;
        // The full layout starts at the second photo because the first already stands above; the
        // compact one starts at the first. Of four photos, the full page shows three and the
        // compact card two.
        const QList<QByteArray> rowPhotos = compact ? photos.mid(0, 2) : photos.mid(1, 2);
        for (const QByteArray &bytes : rowPhotos)
            profileRow << photo(bytes, compact ? 28 * reef::mm : 36 * reef::mm) << hspace(6);
        if (!dive.spark.isEmpty()) profileRow << spark(dive, compact ? 22 * reef::mm : 38 * reef::mm);
        else profileRow << flexSpace();
        if (map) profileRow << hspace(8) << mapThumb(*map, compact ? 28 * reef::mm : 42 * reef::mm);
        // The row is added only if it has a photo, a profile or a map; a flexible space alone
        // would make an empty row.
        if (!rowPhotos.isEmpty() || !dive.spark.isEmpty() || map) items << row(profileRow, Align::start);
        items << vspace(8);

        QList<QPair<QString, QString>> conditions;
        if (dive.waterTempC) conditions.append({m_strings.pick("water"), reefTemp(dive.waterTempC)});
        if (dive.airTempC) conditions.append({m_strings.pick("air"), reefTemp(dive.airTempC)});
        if (dive.visibilityHorM) conditions.append({m_strings.pick("viz"), printMetres(dive.visibilityHorM)});
        if (dive.currentLabel && !dive.currentLabel->isEmpty()) conditions.append({m_strings.pick("current"), *dive.currentLabel});
        items << kvRow(conditions) << vspace(4);
        QList<QPair<QString, QString>> people;
        if (!dive.party.isEmpty()) {
            QStringList names;
            for (const PrintPartyView &member : dive.party)
                names << member.label(locale);
            people.append({m_strings.pick("buddy"), names.join(QStringLiteral(", "))});
        }
        if (dive.operatorName && !dive.operatorName->isEmpty()) people.append({m_strings.pick("school"), *dive.operatorName});
        items << kvRow(people);
        if (!dive.cylinders.isEmpty()) items << vspace(4) << tanks(dive);
        if (!dive.sightings.isEmpty()) {
            QStringList names;
            for (const PrintSightingView &s : dive.sightings)
                names << s.label(locale);
            items << vspace(4) << text(m_strings.pick("seen") + QStringLiteral(": ") + names.join(QStringLiteral(", ")), body(9));
        }
        // Coordinates need the overlay's consent, the precise flag and both values; an imprecise
        // position is not printed as numbers.
        if (m_overlay.showCoords && dive.coordsPrecise && dive.siteLatitude && dive.siteLongitude)
            items << text(printCoord(*dive.siteLatitude) + QStringLiteral(", ") + printCoord(*dive.siteLongitude), label(7.5));
        if (m_overlay.includePrice && dive.priceAmount)
            items << text(formatCurrencyAmount(dive.priceCurrency, *dive.priceAmount), body(9));
        // The notes are cut to 400 characters on a compact card and 1200 on a full page: of 1500,
        // the full page prints 1200 and an ellipsis.
        const QString notes = dive.notes.value_or(QString());
        if (!notes.isEmpty())
            items << vspace(6)
                  << text(m_strings.pick("notes") + QStringLiteral(": ") + cutNotes(notes, compact ? 400 : 1200), body(9.5),
                          compact ? 4 : 8);
        return items;
    }

    // A compact card as one block: the teal bar beside its column.
    BlockPtr compactCard(const PrintDiveView &dive) {
        // Used where two cards share a page. The bar is a block in the row here, with the same
        // measures as the one divePage paints, so the two must be changed together.
        return row({rule(198.43, reef::teal, 9.07), hspace(8), withFlex(column(diveCard(dive, true)))});
    }

    PageSpec divePage(const PrintDiveView &dive) {
        const bool compact = m_overlay.density == QLatin1String("compact");
        PageSpec page = frame();
        const qreal barH = compact ? 198.43 : 453.54;
        // The bar is painted by the page and not laid out as a block, so it takes no part in the
        // measuring of the items. It is drawn on the first sheet only, as a long dive can run on
        // to more.
        page.decorate = [barH](QPainter &p, const QRectF &body, int sheet) {
            if (sheet > 0) return;
            p.setPen(Qt::NoPen);
            p.setBrush(reef::teal);
            // A bar higher than the body is cut to it and so stays clear of what lies below.
            p.drawRect(QRectF(body.left(), body.top(), 9.07, std::min(barH, body.height())));
        };
        // The 9.07 of the bar and a gap of 8, so that the items do not run over it.
        page.inset = QMarginsF(9.07 + 8, 0, 0, 0);
        page.items = diveCard(dive, compact);
        return page;
    }

    QList<BlockPtr> sitePage(const PrintSiteView &site) {
        const QString locale = m_snapshot.locale;
        QList<BlockPtr> items{text(site.name, display(24)), vspace(4)};
        QStringList place;
        for (const auto &part : {site.countryCode, site.countryName, site.region})
            if (part && !part->isEmpty()) place << *part;
        if (!place.isEmpty()) items << text(place.join(QStringLiteral("  ·  ")), body(11, reef::muted));
        items << vspace(8) << rule(0.6, reef::teal) << vspace(10);
        const std::optional<QByteArray> map = m_overlay.mapStyle == QLatin1String("off")
                                                  ? std::nullopt
                                                  : printMapFor(site.latitude, site.longitude, m_maps, site.coordsPrecise);
        if (map) items << bleedPhoto(*map, 58 * reef::mm) << vspace(10);
        // The dive count opens the facts even when it is 0, so this row is never empty.
        QList<QPair<QString, QString>> facts{{m_strings.pick("dives"), QString::number(site.ownPrintableDiveCount)}};
        if (site.depthMaxM) facts.append({m_strings.pick("maxDepth"), printMetres(site.depthMaxM)});
        if (site.waterType) facts.append({m_strings.pick("water"), *site.waterType});
        items << kvRow(facts);
        if (!site.diveNumbers.isEmpty()) {
            QStringList numbers;
            for (qint64 n : site.diveNumbers)
                numbers << printDiveNo(n);
            items << text(numbers.join(QStringLiteral("  ")), body(10));
        }
        if (m_overlay.showCoords && site.coordsPrecise && site.latitude && site.longitude)
            items << text(printCoord(*site.latitude) + QStringLiteral(", ") + printCoord(*site.longitude), label(8));
        items << vspace(8);
        // At most four photos are shown; the height below is worked out for the number that
        // remains.
        const QList<QByteArray> photos = printPhotosOf(site.photos, m_photos).mid(0, 4);
        if (!photos.isEmpty()) {
            // Four framed photos at 42 mm do not fit the content width: they shrink to the row.
            const qreal width = m_doc->content().width();
            // Each photo takes 1.2 times its height plus a gap of 6. At a width of 480, four
            // photos get (480 - 24) / 4.8 = 95 points, while two could have 195 and so stay at 42
            // mm, about 119.
            const qreal h = std::min(42 * reef::mm, (width - 6 * photos.size()) / (1.2 * photos.size()));
            QList<BlockPtr> line;
            for (const QByteArray &bytes : photos)
                line << photo(bytes, h) << hspace(6);
            items << row(line, Align::center);
        }
        if (!site.loggedLife.isEmpty()) {
            QStringList names;
            for (const PrintSightingView &s : site.loggedLife)
                names << s.label(locale);
            items << vspace(10) << text(m_strings.pick("seen").toUpper(), label(7.5))
                  << text(names.join(QStringLiteral(", ")), body(10));
        }
        items << flexSpace();
        return items;
    }

    PageSpec frame() {
        PageSpec page;
        const QImage wash = m_wash;
        page.background = [wash](QPainter &p, const QRectF &sheet) {
            // The paper colour goes on first, over the whole sheet; the wash comes on top, and
            // without one the page stays plain.
            p.fillRect(sheet, reef::paper);
            if (!wash.isNull()) paintCover(p, wash, sheet, 0, 0.22);
        };
        return page;
    }
    PageSpec framed(QList<BlockPtr> items) {
        PageSpec page = frame();
        page.items = std::move(items);
        return page;
    }

    // The order of the calls matters: the pictures are decoded before the first page, because the
    // cover, footer and frame read them, and the pages appear in the order they are added.
    QByteArray build(const ReefFolioSkin &, const std::optional<QByteArray> &wordmark,
                     const std::optional<QByteArray> &coverHero, const std::optional<QByteArray> &pageWash) {
        m_coverHero = coverHero;
        // Without a wordmark the image stays null, and the cover and footer write the name as
        // text.
        if (wordmark) m_wordmark = decodePrintImage(*wordmark, 800);
        if (pageWash) m_wash = decodePrintImage(*pageWash, 1240);
        PrintDocument::Info info;
        info.title = printDocumentTitle(m_overlay.coverTitle, QStringLiteral("Reef Folio"), m_snapshot);
        info.author = m_snapshot.displayName;
        info.subject = QStringLiteral("Pelarvinde dive logbook");
        PrintDocument doc(paper(), info);
        // sitePage reads the content width through this pointer, so it is set before any page is
        // made.
        m_doc = &doc;
        // The closure refers to this builder, which must therefore still exist when the document
        // asks for a footer.
        doc.footer = [this](int n) { return footer(n); };

        doc.addPage(framed(cover()));
        const QList<PrintDiveView> &dives = m_snapshot.dives;
        // Only a snapshot with neither dives nor sites ends here; one with sites alone goes on to
        // their pages.
        if (dives.isEmpty() && m_snapshot.sites.isEmpty()) {
            doc.addPage(framed({text(m_strings.pick("empty"), body(13)), flexSpace()}));
            return doc.finish();
        }
        if (m_overlay.showToc && !dives.isEmpty())
            for (int start = 0, index = 0; start < dives.size(); start += 28, ++index)
                doc.addPage(framed(toc(dives.mid(start, 28), index)));
        if (m_overlay.showStats) doc.addPage(framed(stats()));
        if (m_overlay.density == QLatin1String("compact")) {
            // The height left for the items once the footer and the gap above it are taken off.
            const qreal bodyH = doc.content().height() - footer(1)->measure(doc.ctx(), doc.content().width()).height() - doc.footerGap;
            // The 20.4 is what stands between the cards: two gaps of 10 and the rule of 0.4.
            const qreal half = (bodyH - 20.4) / 2;
            for (const QList<int> &pair : printCompactPairs(dives)) {
                if (pair.size() == 2) {
                    const BlockPtr a = compactCard(dives[pair[0]]);
                    const BlockPtr b = compactCard(dives[pair[1]]);
                    const qreal width = doc.content().width();
                    // Both cards are measured at the full content width, the width they get on the
                    // page; they share it only if each fits its half.
                    if (a->measure(doc.ctx(), width).height() <= half && b->measure(doc.ctx(), width).height() <= half) {
                        BoxStyle halfBox;
                        // The fixed height puts the rule and the second card in the same place on
                        // each shared page, however short the first card is.
                        halfBox.height = half;
                        doc.addPage(framed({box(a, halfBox), vspace(10), rule(0.4, reef::hairline), vspace(10), box(b, halfBox)}));
                        continue;
                    }
                    // Too much for half a page each: each goes alone rather than over the other.
                    doc.addPage(divePage(dives[pair[0]]));
                    doc.addPage(divePage(dives[pair[1]]));
                    continue;
                }
                // A dive without a partner gets a page of its own, which divePage still lays out
                // in the compact form.
                doc.addPage(divePage(dives[pair[0]]));
            }
        } else {
            for (const PrintDiveView &dive : dives)
                doc.addPage(divePage(dive));
        }
        // Site pages follow the snapshot's order; only the register at the end is sorted by name.
        for (const PrintSiteView &site : m_snapshot.sites)
            doc.addPage(framed(sitePage(site)));
        if (!m_snapshot.sites.isEmpty()) doc.addPage(framed(index()));
        m_doc = nullptr;
        return doc.finish();
    }

    // The cover's hero and caption in one card with rounded corners.
    class RoundedCard : public Block {
    public:
        RoundedCard(BlockPtr child, qreal radius, const ReefFolioFonts &)
            : m_child(std::move(child))
            , m_radius(radius) {}
        // The rounding takes no room of its own, so the card is as large as its child.
        QSizeF measure(const Ctx &ctx, qreal maxWidth) const override { return m_child->measure(ctx, maxWidth); }
        void paint(QPainter &p, const Ctx &ctx, const QRectF &rect) const override {
            p.save();
            QPainterPath clip;
            clip.addRoundedRect(rect, m_radius, m_radius);
            // Intersecting keeps any clip that is already set, and save and restore bring it back
            // afterwards, so the rounding does not reach the blocks painted next.
            p.setClipPath(clip, Qt::IntersectClip);
            m_child->paint(p, ctx, rect);
            p.restore();
        }

    private:
        BlockPtr m_child;
        qreal m_radius;
    };

private:
    // The references are not owned. The fonts belong to the skin and the rest to the caller of its
    // build, and all of them outlast the builder, which lives inside that call.
    const ReefFolioFonts &m_fonts;
    const PrintSnapshotView &m_snapshot;
    const PrintImageMap &m_maps;
    const PrintOverlayReef &m_overlay;
    const PrintImageMap &m_photos;
    ReefStrings m_strings;
    // Filled by picture; the wordmark and the wash are decoded once in build and do not pass
    // through it.
    QHash<QString, QImage> m_images;
    QImage m_wordmark;
    QImage m_wash;
    // Kept as bytes, because the cover decodes it only when the snapshot has no photo to show.
    std::optional<QByteArray> m_coverHero;
    PrintDocument *m_doc = nullptr;
};

} // namespace

ReefFolioFonts ReefFolioFonts::load() {
    const QStringList families = loadPrintFonts({QStringLiteral("assets/print/reef_folio/Fraunces-SemiBold.ttf"),
                                                 QStringLiteral("assets/print/reef_folio/SourceSans3-Regular.ttf"),
                                                 QStringLiteral("assets/print/reef_folio/SourceSans3-Semibold.ttf")});
    // The families are assigned by position, so the order of the files above must match the order
    // of the struct's members.
    return {families[0], families[1], families[2]};
}

ReefFolioSkin::ReefFolioSkin(ReefFolioFonts fonts, std::optional<QByteArray> wordmark,
                             std::optional<QByteArray> coverHero, std::optional<QByteArray> pageWash)
    : m_fonts(std::move(fonts))
    , m_wordmark(std::move(wordmark))
    , m_coverHero(std::move(coverHero))
    , m_pageWash(std::move(pageWash)) {}

QByteArray ReefFolioSkin::build(const PrintSnapshotView &snapshot, const PrintImageMap &maps,
                                const PrintOverlayReef &overlay, const PrintImageMap &photos) const {
    // A new builder for each call keeps the picture cache and the document state out of the skin,
    // so this const method can be called again with another snapshot.
    ReefBuilder builder(m_fonts, snapshot, maps, overlay, photos);
    return builder.build(*this, m_wordmark, m_coverHero, m_pageWash);
}
