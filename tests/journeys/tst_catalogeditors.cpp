// A diver files her logbook: from the more sheet she makes a trip with its first day, a
// locked category and a dive school, by keyboard; from a dive she opens its school in the
// operator editor, sees it on the map and renames it; from a trip's dossier she renames
// the trip and the dossier shows the new name. In a small window the school opens from the
// logbook's schools tab with its map, and the form below the map is reached by keyboard.
#include "journey.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "api/records/divedraft.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;

namespace {

// The window's size: PELARVINDE_SHOTS_SIZE ("900x700") for screenshots at another size.
QSize catalogEditorsWindowSize() {
    const QStringList parts = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1600, 1000);
}

// Opens the more sheet and its entry.
bool catalogEditorsFromMore(Journey &j, const QString &entry) {
    if (!j.openMore()) return false;
    if (!j.waitShown(entry)) return false;
    return j.press(entry);
}

std::optional<CatalogGroup> catalogEditorsGroup(Journey &j, const QString &token, const QString &kind,
                                                const QString &name) {
    for (const CatalogGroup &g : testing::await(j.api().listCatalogGroups(token)))
        if (g.kind == kind && g.name == name) return g;
    return std::nullopt;
}

std::optional<DiveSchool> catalogEditorsSchool(Journey &j, const QString &token, const QString &name) {
    for (const DiveSchool &s : testing::await(j.api().listDiveSchools(token)))
        if (s.name == name) return s;
    return std::nullopt;
}

} // namespace

class CatalogEditorsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromTheMoreSheetADiveAndADossier() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString diver = QStringLiteral("catalog@example.org");
        const QString buddy = QStringLiteral("catalog-buddy@example.org");
        const QString token = j.createAccount(diver);
        const QString buddyToken = j.createAccount(buddy);
        QVERIFY2(!token.isEmpty() && !buddyToken.isEmpty(), j.why());
        const QString card = j.createBuddy(token, QStringLiteral("Lotte"));
        QVERIFY2(j.linkBuddy(token, card, buddyToken, buddy), j.why());

        // Behind the window: a school with an address, a dive with it, and a trip the buddy
        // comments on.
        DiveSchool school;
        school.name = QStringLiteral("Blue Hole Divers");
        school.address = QStringLiteral("Harbour Road 4");
        school.city = QStringLiteral("Dahab");
        school.country = QStringLiteral("EG");
        const DiveSchool stored = testing::await(j.api().createDiveSchool(token, school));
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() - 2 * 24 * 3600 * 1000LL);
        draft.durationS = 2700;
        draft.maxDepthM = 18;
        draft.logLevel = QStringLiteral("advanced");
        draft.operatorId = stored.id;
        const QString diveId = testing::await(j.api().createDive(token, draft)).id;
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Zeeland week");
        const CatalogGroup trip = testing::await(j.api().createCatalogGroup(token, group));
        const QStringList filed{diveId};
        testing::await(j.api().assignDivesToTrip(token, trip.id, filed));
        const QString buddyUser =
            testing::await(j.api().listBuddyLinks(token, QStringLiteral("accepted"))).first().peerUserId;
        testing::await(j.api().addTripViewer(token, trip.id, buddyUser));
        (void)testing::await(j.api().createTripMomentComment(buddyToken, trip.id, QStringLiteral("dive"), diveId,
                                                             QStringLiteral("Lovely!")));

        QVERIFY2(j.launch(catalogEditorsWindowSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();

        // A new trip: the name typed where the focus already is, the first day picked by
        // keyboard, Enter in the name saves.
        QVERIFY2(catalogEditorsFromMore(j, QStringLiteral("more-new-trip")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-trip-page")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-editor-start-value")), QStringLiteral("\u2014"));
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QLatin1String("trip-editor-name"); }), qPrintable(j.focusedKey()));
        j.typeText(QStringLiteral("Red Sea spring"));
        j.key(Qt::Key_Tab);
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QLatin1String("trip-editor-start"); }), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitShown(QStringLiteral("trip-editor-start-picker-days")), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("trip-editor-start-picker-days")), j.why());
        QVERIFY(j.text(QStringLiteral("trip-editor-start-value")) != QStringLiteral("\u2014"));
        j.shoot(QStringLiteral("catalog-trip-editor"));
        QVERIFY2(j.click(QStringLiteral("trip-editor-name")), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("new-trip-page")), j.why());
        const auto made = catalogEditorsGroup(j, token, QStringLiteral("trip"), QStringLiteral("Red Sea spring"));
        QVERIFY(made);
        QVERIFY(made->startedOn.has_value());
        QVERIFY(!made->endedOn.has_value());

        // A locked category, its box ticked with the space bar.
        QVERIFY2(catalogEditorsFromMore(j, QStringLiteral("more-new-category")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-category-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QLatin1String("category-editor-name"); }), j.why());
        j.typeText(QStringLiteral("Night dives"));
        QVERIFY2(j.press(QStringLiteral("category-editor-locked")), j.why());
        QVERIFY(j.find(QStringLiteral("category-editor-locked"))->property("checked").toBool());
        j.shoot(QStringLiteral("catalog-category-editor"));
        QVERIFY2(j.press(QStringLiteral("category-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("new-category-page")), j.why());
        const auto category = catalogEditorsGroup(j, token, QStringLiteral("category"), QStringLiteral("Night dives"));
        QVERIFY(category);
        QVERIFY(category->locked && category->printable && category->displayed && category->calcStats);

        // A dive school: a phone without digits is refused on the sheet, then it saves.
        QVERIFY2(catalogEditorsFromMore(j, QStringLiteral("more-new-operator")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-operator-page")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("operator-editor-map-card")));
        QVERIFY2(j.type(QStringLiteral("operator-editor-name"), QStringLiteral("Reef Academy")), j.why());
        QVERIFY2(j.type(QStringLiteral("operator-editor-city"), QStringLiteral("Hurghada")), j.why());
        QVERIFY2(j.type(QStringLiteral("operator-editor-phone"), QStringLiteral("ask at the bar")), j.why());
        QVERIFY2(j.press(QStringLiteral("operator-editor-save")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("operator-editor-error")).contains(l10n::t("contactPhoneInvalid")); }),
                 j.why());
        QVERIFY2(j.retype(QStringLiteral("operator-editor-phone"), QStringLiteral("+20 65 344")), j.why());
        QVERIFY2(j.press(QStringLiteral("operator-editor-rating-4")), j.why());
        j.shoot(QStringLiteral("catalog-operator-new"));
        QVERIFY2(j.press(QStringLiteral("operator-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("new-operator-page")), j.why());
        const auto academy = catalogEditorsSchool(j, token, QStringLiteral("Reef Academy"));
        QVERIFY(academy);
        QCOMPARE(academy->city, std::optional<QString>(QStringLiteral("Hurghada")));
        QCOMPARE(academy->rating, std::optional<qint64>(4));

        // The trip's dossier, from the buddy's notice: its edit button renames the trip.
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.press(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-moment-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-dossier-name")), QStringLiteral("Zeeland week"));
        QVERIFY2(j.press(QStringLiteral("trip-dossier-edit")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-trip-page")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-editor-name")), QStringLiteral("Zeeland week"));
        QVERIFY2(j.retype(QStringLiteral("trip-editor-name"), QStringLiteral("Zeeland autumn")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("edit-trip-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-dossier-name")) == QLatin1String("Zeeland autumn"); }),
                 qPrintable(j.text(QStringLiteral("trip-dossier-name"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-dossier-page")), j.why());

        // The dive's school in the operator editor: found on the map by its town, renamed.
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(diveId), j.why());
        // By keyboard: in a small window the row's middle may lie under the navigation bar.
        // The list takes the focus on the trip's header; the dive's row is the next.
        j.shown(QStringLiteral("logbook-list"))->forceActiveFocus(Qt::TabFocusReason);
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-operator-edit")), j.why());
        QVERIFY2(j.press(QStringLiteral("dive-operator-edit")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-operator-page")), j.why());
        QCOMPARE(j.text(QStringLiteral("operator-editor-name")), QStringLiteral("Blue Hole Divers"));
        QVERIFY2(j.waitShown(QStringLiteral("operator-editor-map")), j.why());
        QVERIFY2(j.text(QStringLiteral("operator-editor-map-label")).contains(QStringLiteral("Dahab")),
                 qPrintable(j.text(QStringLiteral("operator-editor-map-label"))));
        QVERIFY(j.find(QStringLiteral("operator-editor-route"))->isEnabled());
        j.shoot(QStringLiteral("catalog-operator-edit"));
        // The review search names the school, its country and its town.
        const int opened = j.platform.urlOpener.opened.size();
        QVERIFY2(j.press(QStringLiteral("operator-editor-tripadvisor")), j.why());
        QVERIFY2(j.waitFor([&] { return j.platform.urlOpener.opened.size() == opened + 1; }), j.why());
        const QUrl review = j.platform.urlOpener.opened.last();
        QVERIFY2(review.toString().contains(QStringLiteral("Blue")) && review.toString().contains(QStringLiteral("Dahab")),
                 qPrintable(review.toString()));
        QVERIFY2(j.retype(QStringLiteral("operator-editor-name"), QStringLiteral("Blue Hole Dive Centre")), j.why());
        QVERIFY2(j.press(QStringLiteral("operator-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("edit-operator-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-operator")) == QLatin1String("Blue Hole Dive Centre"); }),
                 qPrintable(j.text(QStringLiteral("dive-operator"))));
        QVERIFY(catalogEditorsSchool(j, token, QStringLiteral("Blue Hole Dive Centre")).has_value());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());

        // A small window: the school from the schools tab, its map, the save button and the
        // last field all on screen.
        j.window()->resize(QSize(900, 700));
        QVERIFY2(j.waitGone(QStringLiteral("logbook-busy-bar")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-operators")), j.why());
        const QString rowKey = QStringLiteral("logbook-operator-") + stored.id;
        QVERIFY2(j.waitShown(rowKey) && j.waitSteady(rowKey), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-operator-edit-") + stored.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-operator-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("operator-editor-map")), j.why());
        QCOMPARE(j.text(QStringLiteral("operator-editor-name")), QStringLiteral("Blue Hole Dive Centre"));
        QVERIFY2(j.waitSteady(QStringLiteral("operator-editor-page")), j.why());
        const auto onScreen = [&](const QString &key) {
            QQuickItem *item = j.shown(key);
            if (!item) return false;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(QPointF(0, 0), QSizeF(j.window()->size())).contains(box);
        };
        QVERIFY(onScreen(QStringLiteral("operator-editor-save")));
        QVERIFY(onScreen(QStringLiteral("operator-editor-close")));
        j.shoot(QStringLiteral("catalog-operator-small"));
        QVERIFY2(j.type(QStringLiteral("operator-editor-notes"), QStringLiteral("Nitrox on site")), j.why());
        QVERIFY2(j.waitFor([&] { return onScreen(QStringLiteral("operator-editor-notes")); }), j.why());
        // Filled in, the notes still say what they are.
        QCOMPARE(j.shownText(QStringLiteral("operator-editor-notes-floating-label")), l10n::t("notes"));
        QVERIFY(onScreen(QStringLiteral("operator-editor-save")));
        j.shoot(QStringLiteral("catalog-operator-small-notes"));
        QVERIFY2(j.press(QStringLiteral("operator-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("edit-operator-page")), j.why());
        const auto renamed = catalogEditorsSchool(j, token, QStringLiteral("Blue Hole Dive Centre"));
        QVERIFY(renamed);
        QCOMPARE(renamed->notes, std::optional<QString>(QStringLiteral("Nitrox on site")));
    }
};

PELARVINDE_TEST(CatalogEditorsJourney)
#include "tst_catalogeditors.moc"
