// The demo diver lands on the globe after signing in: their sites over several seas,
// clustered from afar; a pin selected and let go; a cluster opened into the street map;
// the zoom buttons and the keyboard into and out of the street map; the catalogue's
// sites through the pill and the chips.
#include "../localservice/servicecalls.h"
#include "journey.h"

#include "root/pelarvindeappstate.h"
#include "testregistry.h"
#include "widgets/globe/compactpinimages.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/map/tileservices.h"

#include <QAccessible>
#include <QFile>
#include <QLineF>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;

namespace {

double globeZoom(const Journey &j) {
    QQuickItem *sphere = j.find(QStringLiteral("globe-sphere"));
    auto *controller = sphere ? sphere->property("controller").value<GlobeController *>() : nullptr;
    return controller ? controller->zoom() : -99;
}

// The keys of the shown site cells, single sites or clusters, those a hand can tap
// (no other cell drawn over their middle) first.
QStringList cells(const Journey &j, bool clusters) {
    QList<QQuickItem *> all;
    for (const QString &key : j.shownKeys(QStringLiteral("site-cell-"))) {
        QQuickItem *item = j.shown(key);
        if (!item || key.endsWith(QLatin1String("-ring")) || key.endsWith(QLatin1String("-glow")) ||
            key.endsWith(QLatin1String("-badge")))
            continue;
        all << item;
    }
    const auto covered = [&](QQuickItem *item) {
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (QQuickItem *other : all) {
            if (other == item || other->z() < item->z()) continue;
            const QPointF at = other->mapToScene(QPointF(other->width() / 2, other->height() / 2));
            if (QLineF(middle, at).length() < 40) return true;
        }
        return false;
    };
    QStringList free, under;
    for (QQuickItem *item : all)
        if ((item->property("pointBadge").toInt() > 1) == clusters)
            (covered(item) ? under : free) << item->objectName();
    return free + under;
}

bool glowing(const Journey &j, const QString &cell) {
    QQuickItem *glow = j.findIn(cell, QStringLiteral("site-cell-glow"));
    return glow && glow->isVisible();
}

// The mean colour of the picture's pixels within `radius` of `centre`, skipping clear ones.
QColor meanColour(const QImage &image, QPointF centre, double radius) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = int(centre.y() - radius); y <= int(centre.y() + radius); ++y)
        for (int x = int(centre.x() - radius); x <= int(centre.x() + radius); ++x) {
            if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > radius || !image.rect().contains(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255) continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

int apart(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class GlobeJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A trip not shown on the globe takes its site off it; the sites of other dives stay.
    void aTripHiddenFromTheGlobeTakesItsSiteOff() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("hidden.trip@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const testing::Caller me(j.service, token);
        const auto site = [&](const char *name, double lat, double lon) {
            return me.create(QStringLiteral("/sites"), {{"name", name}, {"latitude", lat}, {"longitude", lon}});
        };
        // Far enough apart to stand alone on the globe seen from afar.
        const QString gozo = site("Blue Hole, Gozo", 36.05, 14.19);
        const QString hurghada = site("Giftun", 27.2, 33.95);
        const QString crete = site("Elephant cave", 35.5, 24.1);
        const QString secret = me.create(QStringLiteral("/trips"), {{"name", "Secret"}, {"displayed", false}});
        const qint64 day = 24 * 3600'000LL, now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(!me.dive(now - 3 * day, {{"site_id", gozo.toStdString()}}).isEmpty());
        QVERIFY(!me.dive(now - 2 * day, {{"site_id", hurghada.toStdString()}}).isEmpty());
        QVERIFY(!me.dive(now - day, {{"site_id", crete.toStdString()}, {"trip_id", secret.toStdString()}}).isEmpty());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        const auto shownSite = [&](const QString &id) {
            return !j.shownKeys(QStringLiteral("site-cell-") + id + QLatin1Char('-')).isEmpty();
        };
        QVERIFY2(j.waitFor([&] { return shownSite(gozo) && shownSite(hurghada); }),
                 qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        QVERIFY2(!shownSite(crete), qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        QVERIFY(!j.find(QStringLiteral("site-cell-") + crete + QStringLiteral("-none")));
        j.shoot(QStringLiteral("globe-hidden-trip"));
    }

    void theDemoDiverExploresTheirSites() {
        Journey j;
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        // Screenshots may ask for another window size ("900x700").
        QSize size(1600, 1000);
        if (const QStringList wh = qEnvironmentVariable("PELARVINDE_SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        QVERIFY2(j.launch(size), j.why());
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());

        // The home view is the globe, with the diver's own sites: far away, clustered.
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        QVERIFY2(j.waitFor([&] { return !cells(j, true).isEmpty() && !cells(j, false).isEmpty(); }),
                 qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        QVERIFY2(!j.isShown(QStringLiteral("globe-error")), qPrintable(j.text(QStringLiteral("globe-error-text"))));
        QVERIFY(j.isShown(QStringLiteral("globe-show-sites")));
        QVERIFY(!j.find(QStringLiteral("globe-back"))->isEnabled());
        j.shoot(QStringLiteral("globe-home"));

        // A site with a photo of its own shows it in its ring, cut to the disc: loaded from the
        // address the service gives, as any picture view would, without the account's token.
        QString pictured;
        QQuickItem *photo = nullptr;
        QVERIFY2(j.waitFor([&] {
                     for (const QString &key : cells(j, false)) {
                         if (key.endsWith(QLatin1String("-none"))) continue;
                         photo = j.findIn(key, QStringLiteral("site-cell-ring"));
                         if (photo && photo->isVisible() && photo->property("status").toInt() == 1) {
                             pictured = key;
                             return true;
                         }
                     }
                     return false;
                 }),
                 qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        QNetworkAccessManager plain;
        QNetworkReply *reply = plain.get(QNetworkRequest(QUrl(j.shown(pictured)->property("pointPhoto").toString())));
        QVERIFY(j.waitFor([&] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray sent = reply->readAll();
        reply->deleteLater();
        const int side = photo->property("sourceSize").toSize().width();
        const QImage disc = drawCompactPinPhoto(sent, side);
        QVERIFY(!disc.isNull());
        // The photo as a square would show it, for its corners.
        const QImage square = QImage::fromData(sent)
                                  .scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
        j.wait(300);
        const QImage drawn = j.window()->grabWindow();
        const double ratio = drawn.devicePixelRatio();
        const QPointF middle = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2)) * ratio;
        const double radius = photo->width() / 2 * ratio;
        const QColor shownPhoto = meanColour(drawn, middle, radius * 0.6);
        const QColor sentPhoto = meanColour(disc, QPointF(side / 2.0, side / 2.0), side / 2.0 * 0.6);
        QVERIFY2(apart(shownPhoto, sentPhoto) < 40, qPrintable(shownPhoto.name() + QLatin1Char(' ') + sentPhoto.name()));
        // Where the corners of the photo's square would be, past the ring, the photo draws
        // nothing: what lies beneath it shows there as it does with the photo hidden (the
        // sphere's land may well have the photo's colours).
        photo->setOpacity(0);
        j.wait(300);
        const QImage beneath = j.window()->grabWindow();
        photo->setOpacity(1);
        for (const QPointF &corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
            const QPoint at = (middle + corner * (radius - 2 * ratio)).toPoint();
            const QColor there = drawn.pixelColor(at);
            const QColor under = beneath.pixelColor(at);
            const int off = square.width() * 3 / 100 + 1;
            const QColor photoCorner = square.pixelColor(corner.x() < 0 ? off : square.width() - 1 - off,
                                                         corner.y() < 0 ? off : square.height() - 1 - off);
            QVERIFY2(apart(there, under) <= 16,
                     qPrintable(there.name() + QStringLiteral(" over ") + under.name() + QStringLiteral(", the photo's corner ") +
                                photoCorner.name()));
        }

        // A pin: the first tap selects it, the second lets it go.
        const QString single = cells(j, false).first();
        QVERIFY2(j.click(single), j.why());
        QVERIFY2(j.waitFor([&] { return glowing(j, single); }), j.why());
        j.wait(600);
        j.shoot(QStringLiteral("globe-selected"));
        QVERIFY2(j.waitShown(single), j.why());
        QVERIFY2(j.click(single), j.why());
        QVERIFY2(j.waitFor([&] { return !glowing(j, single); }), j.why());

        // Zooming in by a step: the clusters close by are regional now. A cluster of that
        // level opens the street map around it at level 8.
        QVERIFY2(j.click(QStringLiteral("zoom-in")), j.why());
        QVERIFY2(j.waitFor([&] { return std::abs(globeZoom(j) - 1) < 1e-6; }), j.why());
        QVERIFY(j.find(QStringLiteral("globe-back"))->isEnabled());
        QString regional;
        QVERIFY2(j.waitFor([&] {
                     for (const QString &key : cells(j, true))
                         if (j.shown(key) && j.shown(key)->property("pointLabel").toString().contains(QStringLiteral("Zeeland"))) {
                             regional = key;
                             return true;
                         }
                     return false;
                 }),
                 qPrintable(cells(j, true).join(QLatin1Char(' '))));
        QVERIFY2(j.click(regional), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-flat-map")), j.why());
        QCOMPARE(j.find(QStringLiteral("globe-flat-map"))->property("zoomLevel").toInt(), 8);
        QVERIFY2(j.waitFor([&] { return !cells(j, false).isEmpty(); }), j.why());
        j.wait(800);
        j.shoot(QStringLiteral("globe-street-map"));

        // Escape leaves the street map for the globe; the back button returns to it.
        QVERIFY2(j.press(QStringLiteral("globe-map-well")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("globe-flat-map")); }), j.why());
        QVERIFY2(j.waitFor([&] { return std::abs(globeZoom(j) - 1.6) < 1e-6; }), j.why());

        // The keyboard: + twice crosses into the street map at level 6, − at 6 back out.
        j.key(Qt::Key_Minus);
        QVERIFY2(j.waitFor([&] { return std::abs(globeZoom(j) - 0.6) < 1e-6; }), j.why());
        j.key(Qt::Key_Plus);
        j.key(Qt::Key_Plus);
        QVERIFY2(j.waitShown(QStringLiteral("globe-flat-map")), j.why());
        QCOMPARE(j.find(QStringLiteral("globe-flat-map"))->property("zoomLevel").toInt(), 6);
        j.key(Qt::Key_Minus);
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("globe-flat-map")); }), j.why());
        // The globe may still be on its way out to 1.6 when the street map has gone.
        QVERIFY2(j.waitFor([&] { return std::abs(globeZoom(j) - 1.6) < 1e-6; }), qPrintable(QString::number(globeZoom(j))));
        // The arrow keys turn the globe.
        const double before = j.find(QStringLiteral("globe-sphere"))->property("controller").value<GlobeController *>()->longitude();
        j.key(Qt::Key_Right);
        const double after = j.find(QStringLiteral("globe-sphere"))->property("controller").value<GlobeController *>()->longitude();
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));

        // Tab reaches the chips and the zoom controls.
        QStringList reached;
        for (int i = 0; i < 14; ++i) {
            j.key(Qt::Key_Tab);
            reached << j.focusedKey();
        }
        QVERIFY2(reached.contains(QStringLiteral("layer-own")), qPrintable(reached.join(QLatin1Char(' '))));
        QVERIFY2(reached.contains(QStringLiteral("zoom-in")), qPrintable(reached.join(QLatin1Char(' '))));

        // Home: back at zoom 0 over the diver; the pill shows the catalogue's sites.
        QVERIFY2(j.press(QStringLiteral("zoom-reset")), j.why());
        QVERIFY2(j.waitFor([&] { return std::abs(globeZoom(j)) < 1e-6; }), j.why());
        const int before_ = int(j.shownKeys(QStringLiteral("site-cell-")).size());
        QVERIFY2(j.click(QStringLiteral("globe-show-sites")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("globe-show-sites")), j.why());
        QVERIFY2(j.waitFor([&] { return int(j.shownKeys(QStringLiteral("site-cell-")).size()) > before_; }), j.why());
        // The chip switches the catalogue off again, and the pill returns.
        QVERIFY2(j.press(QStringLiteral("layer-external")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-show-sites")), j.why());
        for (const QString &key : {QStringLiteral("layer-own"), QStringLiteral("layer-external"),
                                   QStringLiteral("layer-other"), QStringLiteral("globe-horizon-filter"),
                                   QStringLiteral("layer-temperature"), QStringLiteral("globe-back"),
                                   QStringLiteral("zoom-in"), QStringLiteral("zoom-out"), QStringLiteral("globe-spin"),
                                   QStringLiteral("zoom-reset"), QStringLiteral("globe-show-sites")}) {
            QQuickItem *control = j.find(key);
            QVERIFY2(control, qPrintable(key));
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(key));
        }
    }
};

PELARVINDE_TEST(GlobeJourney)
#include "tst_globe.moc"
